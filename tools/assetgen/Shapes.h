// Organic shapes shared by the painters: smooth random blobs for islands,
// rocks, puffs of smoke and splashes.
#pragma once

#include <cairo.h>

#include <vector>

#include "assetgen/Rng.h"

namespace assetgen {

/// A closed smooth outline from radii at evenly spaced angles. Kept as data so
/// the same outline can be drawn at several sizes (shore, beach, grass).
class Blob {
public:
    /// `points` radii of 1 ± `jitter`.
    static Blob random(Rng& rng, int points, double jitter);
    /// Adds the outline, centred at (cx, cy) with radii rx, ry, as a closed sub-path.
    void path(cairo_t* cr, double cx, double cy, double rx, double ry) const;

private:
    std::vector<double> radii_;
};

}  // namespace assetgen
