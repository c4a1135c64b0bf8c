#pragma once
// Reads back a VCD file as the tests need it: the header's facts and every wire's changes.

#include <istream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tracetest {

struct VcdFile {
    using History = std::vector<std::pair<long long, int>>;  // (time, level) per change, #0 first

    std::string timescale;
    std::vector<std::string> names;  // wire names in the order declared
    std::vector<int> widths;         // their declared widths
    std::vector<long long> stamps;   // every time stamp in the order written
    std::map<std::string, History> changes;
    std::string error;  // empty when the file parsed

    const History& of(const std::string& name) const {
        static const History none;
        const auto it = changes.find(name);
        return it == changes.end() ? none : it->second;
    }
    // The level of a wire at time t.
    int at(const std::string& name, long long t) const {
        int level = -1;
        for (const auto& [time, value] : of(name)) {
            if (time > t) break;
            level = value;
        }
        return level;
    }
};

inline VcdFile ReadVcd(std::istream& in) {
    VcdFile file;
    std::map<std::string, std::string> nameOf;  // identifier code -> name
    std::string word;
    bool body = false;
    long long now = -1;
    while (in >> word) {
        if (!body) {
            if (word == "$timescale") {
                in >> file.timescale;
            } else if (word == "$var") {
                std::string type, code, name;
                int width = 0;
                in >> type >> width >> code >> name;
                nameOf[code] = name;
                file.names.push_back(name);
                file.widths.push_back(width);
            } else if (word == "$enddefinitions") {
                body = true;
            }
            continue;
        }
        if (word == "$end" || word == "$dumpvars") continue;
        if (word[0] == '#') {
            now = std::stoll(word.substr(1));
            file.stamps.push_back(now);
        } else if ((word[0] == '0' || word[0] == '1') && word.size() > 1) {
            const auto it = nameOf.find(word.substr(1));
            if (it == nameOf.end() || now < 0) {
                file.error = "change before any time stamp or of an undeclared wire: " + word;
                return file;
            }
            file.changes[it->second].emplace_back(now, word[0] - '0');
        } else {
            file.error = "unexpected token: " + word;
            return file;
        }
    }
    if (!body) file.error = "no $enddefinitions";
    return file;
}

inline VcdFile ReadVcd(const std::string& text) {
    std::istringstream in(text);
    return ReadVcd(in);
}

}  // namespace tracetest
