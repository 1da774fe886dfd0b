// tarnhold-tool save: print a save file as JSON, or write one from JSON, so
// players and support can inspect and repair saves.
#include "app/tool/ToolCommand.h"

#include "platform/core/Files.h"
#include "platform/save/NrbfReader.h"
#include "platform/save/SaveFile.h"
#include "progress/SaveData.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <set>

namespace {

using nlohmann::json;

// Messages quote names and bytes from the file: escaped, so none reaches the terminal raw.
int fail(const std::string& message) {
    std::fprintf(stderr, "tarnhold-tool save: %s\n", th::escapeForDisplay(message).c_str());
    return 1;
}

// --- the raw tree, for files that are not one of the save records ---

/// Prints each node in full where it is first met and as {"ref": id} after
/// that, so shared and cyclic references print once. Chains of references
/// deeper than maxDepth are cut off the same way, to keep the stack small.
class TreePrinter {
public:
    static constexpr int maxDepth = 64;

    json node(const th::nrbf::Node& n) {
        if (depth_ >= maxDepth || !printed_.insert(&n).second) return {{"ref", n.id}};
        ++depth_;
        json j = body(n);
        --depth_;
        return j;
    }

private:
    json body(const th::nrbf::Node& n) {
        json j;
        j["id"] = n.id;
        switch (n.kind) {
            case th::nrbf::Node::Kind::String: j["string"] = n.text; break;
            case th::nrbf::Node::Kind::Array: {
                j["array"] = n.elementType.describe();
                json elements = json::array();
                for (const auto& e : n.elements) elements.push_back(value(e));
                j["elements"] = elements;
                break;
            }
            case th::nrbf::Node::Kind::Object: {
                j["class"] = n.className;
                if (!n.systemClass) j["library"] = n.library;
                json members = json::object();
                for (const auto& m : n.members) members[m.name] = value(m.value);
                j["members"] = members;
                break;
            }
        }
        return j;
    }

    json value(const th::nrbf::Value& v) {
        switch (v.kind) {
            case th::nrbf::Value::Kind::Null: return nullptr;
            case th::nrbf::Value::Kind::Primitive: return primitive(v.primitive);
            case th::nrbf::Value::Kind::Node: break;
        }
        return node(*v.node);
    }

    /// Int32 and Boolean as plain JSON; every other type names itself.
    static json primitive(const th::nrbf::Primitive& p) {
        if (p.type == th::nrbf::PrimitiveType::Boolean) return p.asBoolean();
        if (p.type == th::nrbf::PrimitiveType::Int32) return p.asInt32();
        json number = json::parse(p.toText(), nullptr, false);
        return {{"type", th::nrbf::primitiveTypeName(p.type)},
                {"value", number.is_discarded() ? json(p.toText()) : number}};
    }

    std::set<const th::nrbf::Node*> printed_;
    int depth_ = 0;
};

// --- subcommands ---

int dump(const std::vector<std::string>& args) {
    bool tree = !args.empty() && args[0] == "--tree";
    if (args.size() != (tree ? 2u : 1u)) return fail("usage: save dump [--tree] FILE");
    const std::string& path = args.back();
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!th::readWholeFile(path, bytes, error)) return fail(error);
    try {
        json out;
        if (tree) {
            SaveData::VersionDeserializationBinder binder;
            th::nrbf::Document doc = th::nrbf::read(bytes, &binder);
            out = TreePrinter().node(*doc.root());
        } else {
            SaveData::AnyRecord record = SaveData::decodeAny(bytes);
            out = SaveData::toJson(record);
            auto unknown = std::visit([](const auto& r) { return r.unknownMembers.names(); }, record);
            if (!unknown.empty()) {
                std::string names;
                for (const auto& n : unknown) names += (names.empty() ? "" : ", ") + n;
                std::fprintf(stderr,
                             "tarnhold-tool save: %s also holds members this build does not know (%s): "
                             "--tree shows them, and save write over the file keeps them\n",
                             th::escapeForDisplay(path).c_str(), th::escapeForDisplay(names).c_str());
            }
        }
        std::cout << out.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
        return 0;
    } catch (const th::nrbf::FormatError& e) {
        return fail(path + ": " + e.what());
    }
}

bool readJsonArgument(const std::string& arg, json& out, std::string& error) {
    std::string text;
    if (arg == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else if (!arg.empty() && arg[0] == '@') {
        if (!th::readRegularFile(arg.substr(1), text, error, th::maxSaveFileBytes)) return false;
    } else {
        text = arg;
    }
    out = json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        error = "the JSON text is not valid JSON";
        return false;
    }
    return true;
}

int write(const std::vector<std::string>& args) {
    if (args.size() != 3) return fail("usage: save write KIND FILE JSON");
    const std::string& kind = args[0];
    const std::string& path = args[1];
    json j;
    std::string error;
    if (!readJsonArgument(args[2], j, error)) return fail(error);
    SaveData::AnyRecord record;
    try {
        record = SaveData::fromJson(kind, j);
    } catch (const std::invalid_argument& e) {
        return fail(kind + ": " + e.what());
    }
    // A running game owns its save folder: writing under it would be
    // overwritten by the game's next save. The lock is the folder's own, so
    // writing leaves nothing in the folder but the file.
    th::FolderLock lock;
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    switch (lock.acquire(folder, error)) {
        case th::FolderLock::Result::Held: break;
        case th::FolderLock::Result::Busy:
            return fail("cannot write " + path + ": the save folder " + folder +
                        " is in use by a running copy of the game; close it first");
        case th::FolderLock::Result::Unavailable: return fail("cannot write " + path + ": " + error);
    }
    bool ok = std::visit([&](const auto& r) { return SaveData::writeRecordFile(path, r, error); }, record);
    if (!ok) return fail("cannot write " + path + ": " + error);
    return 0;
}

int runSave(const std::vector<std::string>& args) {
    if (args.empty()) return fail("usage: save dump [--tree] FILE | save write KIND FILE JSON");
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "dump") return dump(rest);
    if (args[0] == "write") return write(rest);
    return fail("unknown save command '" + args[0] + "'");
}

ToolCommandRegistrar reg{
    "save",
    "save dump [--tree] FILE       - print a save file as JSON (--tree: the raw object tree of any stream)\n"
    "save write KIND FILE JSON     - write a save file from JSON (text, @file or - for stdin); KIND is\n"
    "                                PlayerData, CorvaneLevelScores, CorvaneCollectiveScores or CorvaneTutorial",
    &runSave};

}  // namespace
