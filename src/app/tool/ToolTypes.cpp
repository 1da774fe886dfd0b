// tarnhold-tool types: the component types scene data can name, and for one
// type its fields with their defaults, ranges and units, the old keys it
// drops and its named operations.
#include <cstdio>
#include <string>
#include <vector>

#include "app/tool/ToolCommand.h"
#include "platform/core/TypeRegistry.h"

namespace {

int runTypes(const std::vector<std::string>& args) {
    auto& registry = th::TypeRegistry::instance();
    if (args.empty()) {
        for (const th::TypeInfo* t : registry.all()) {
            if (t->create) std::printf("%s\n", t->name.c_str());
        }
        return 0;
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tarnhold-tool types [TYPE]\n");
        return 2;
    }
    const th::TypeInfo* type = registry.byName(args[0]);
    if (!type) {
        std::fprintf(stderr, "tarnhold-tool types: no component type named \"%s\" (tarnhold-tool types lists them)\n",
                     args[0].c_str());
        return 1;
    }
    std::fputs(th::describeFields(*type).c_str(), stdout);
    return 0;
}

ToolCommandRegistrar reg{"types",
                         "types [TYPE]     - the component types scene files can name; with TYPE, its fields\n"
                         "                   (default, range, unit), the old keys it drops and its operations",
                         &runTypes};

}  // namespace
