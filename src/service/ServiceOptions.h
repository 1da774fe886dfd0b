// The command line of tarnhold-service.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/GameService.h"
#include "service/Storage.h"

namespace th::service {

struct ServiceOptions {
    ServiceConfig config;
    StorageOptions storage;
    std::string hintsFile;  // "" = the game's data/service/hints.json
    bool help = false;
    bool quiet = false;  // no per-request log lines
};

/// Reads the options; nullopt with a message in `error` for a bad one. The
/// cookie can come from the environment (TARNHOLD_SERVICE_COOKIE) so that it
/// stays out of process listings.
std::optional<ServiceOptions> parseServiceOptions(const std::vector<std::string>& args, std::string* error);

/// The --help text.
std::string serviceUsage();

}  // namespace th::service
