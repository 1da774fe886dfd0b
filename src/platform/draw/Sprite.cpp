/*
 * Turns a sprite name in data into a pointer from the resource store; null and the empty string
 * both give no sprite.
 */
#include "platform/draw/Sprite.h"

#include "platform/resources/Resources.h"

namespace th {

void FieldCodec<const Sprite*>::read(const Sprite*& v, const Json& j, LoadContext& ctx) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected the name of a sprite");
    v = Resources::sprite(j.get<std::string>(), ctx.file + ": " + ctx.pointer());
}

}  // namespace th
