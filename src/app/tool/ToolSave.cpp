// tarnhold-tool save: print a save file as JSON, or write one from JSON, so
// players and support can inspect and repair saves.
#include "app/tool/ToolCommand.h"

#include "platform/save/NrbfReader.h"
#include "platform/save/SaveFile.h"
#include "progress/SaveData.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

using nlohmann::json;

int fail(const std::string& message) {
    std::fprintf(stderr, "tarnhold-tool save: %s\n", message.c_str());
    return 1;
}

// --- the raw tree, for files that are not one of the save records ---

json valueJson(const th::nrbf::Value& v, int depth);

json nodeJson(const th::nrbf::Node& n, int depth) {
    json j;
    j["id"] = n.id;
    // References may form cycles; below this depth only the id is shown.
    if (depth > 16) return j;
    switch (n.kind) {
        case th::nrbf::Node::Kind::String: j["string"] = n.text; break;
        case th::nrbf::Node::Kind::Array: {
            j["array"] = n.elementType.describe();
            json elements = json::array();
            for (const auto& e : n.elements) elements.push_back(valueJson(e, depth + 1));
            j["elements"] = elements;
            break;
        }
        case th::nrbf::Node::Kind::Object: {
            j["class"] = n.className;
            if (!n.systemClass) j["library"] = n.library;
            json members = json::object();
            for (const auto& m : n.members) members[m.name] = valueJson(m.value, depth + 1);
            j["members"] = members;
            break;
        }
    }
    return j;
}

json valueJson(const th::nrbf::Value& v, int depth) {
    switch (v.kind) {
        case th::nrbf::Value::Kind::Null: return nullptr;
        case th::nrbf::Value::Kind::Primitive:
            return {{"type", th::nrbf::primitiveTypeName(v.primitive.type)}, {"value", v.primitive.toText()}};
        case th::nrbf::Value::Kind::Node: break;
    }
    return nodeJson(*v.node, depth);
}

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
            out = nodeJson(*doc.root(), 0);
        } else {
            out = SaveData::toJson(SaveData::decodeAny(bytes));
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
        std::ifstream in(arg.substr(1), std::ios::binary);
        if (!in) {
            error = "cannot open " + arg.substr(1);
            return false;
        }
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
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
    bool ok = std::visit([&](const auto& r) { return SaveData::writeRecordFile(path, r, error); }, record);
    if (!ok) return fail(error);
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
