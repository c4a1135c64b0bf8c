/*
 * Parses a YAML scenario into a Scenario of steps and conditions, and holds the value parsers and
 * formatters the checker shares. ParseScenario loads the text with yaml-cpp and walks it down
 * through ParseRoot, ParseStep, ParseConditions and ParseCondition. A failed check calls Refuse,
 * which throws a Refusal with the node's 1-based line and column. ParseScenario turns that, or a
 * yaml-cpp exception, into a ScenarioError. Unknown or repeated keys, numbers out of range and
 * words of the wrong form are all refused at the node where they stand.
 */
#include "checker/scenario.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "board/model/modulekind.h"

namespace checker {

namespace {

// A refusal at a node's place; carried out of the walk by exception, turned into ScenarioError.
struct Refusal {
    // Lines and columns are 1-based, ready for a file:line:column message.
    int line, column;
    std::string message;
};

[[noreturn]] void Refuse(const YAML::Node& at, std::string message) {
    const YAML::Mark mark = at.Mark();
    // yaml-cpp marks count from 0, hence the + 1 on both.
    throw Refusal{mark.line + 1, mark.column + 1, std::move(message)};
}

std::string Trim(std::string_view s) {
    // Only spaces and tabs are trimmed; other whitespace stays part of the value.
    const auto begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    const auto end = s.find_last_not_of(" \t");
    return std::string(s.substr(begin, end - begin + 1));
}

std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 0x7F.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<double> Number(std::string_view text) {
    const std::string s = Trim(text);
    // Empty text and text over 40 characters are refused before strtod sees them.
    if (s.empty() || s.size() > 40) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The whole trimmed text must be consumed, so '2.5V' or '1 2' gives nullopt.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    // strtod takes hex floats, inf and nan; a scenario means none of them
    if (s.find_first_of("xXnNiI") != std::string::npos) return std::nullopt;
    return v;
}

// Decimal, 0x.. hex or 0b.. binary; no octal, so "010" is ten.
std::optional<long> Integer(std::string_view text) {
    std::string s = Trim(text);
    bool negative = false;
    // The sign is taken off first, so '-0x10' reads as -16.
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) base = 2;
    if (base != 10) s.erase(0, 2);
    // The 18-character limit counts digits and underscores after any sign and prefix; '0x' alone
    // keeps base 10 and is refused at its 'x'.
    if (s.empty() || s.size() > 18) return std::nullopt;
    long v = 0;
    for (char c : s) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // Underscores may group digits anywhere: '0b1010_0101' is 165.
        if (c == '_') continue;
        // A digit at or above the base is refused, so 'ff' without 0x and '2' in binary both give
        // nullopt.
        if (digit < 0 || digit >= base) return std::nullopt;
        v = v * base + digit;
    }
    return negative ? -v : v;
}

std::string Scalar(const YAML::Node& node, const char* what) {
    // A mapping or list where one value belongs is refused at that node.
    if (!node.IsScalar()) Refuse(node, std::string(what) + " must be a single value");
    return node.Scalar();
}

long IntegerIn(const YAML::Node& node, const char* what, long lo, long hi) {
    const auto v = Integer(Scalar(node, what));
    // The range is inclusive: 0 to 255 takes 0x00 and 0xFF and refuses 256.
    if (!v || *v < lo || *v > hi)
        Refuse(node, std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ", not '" + node.Scalar() + "'");
    return *v;
}

bool OnOff(const YAML::Node& node, const char* what) {
    // Case does not matter: 'On', 'YES' and 'True' are all true.
    const std::string s = Lower(Scalar(node, what));
    if (s == "on" || s == "1" || s == "true" || s == "yes") return true;
    if (s == "off" || s == "0" || s == "false" || s == "no") return false;
    Refuse(node, std::string(what) + " must be on or off, not '" + node.Scalar() + "'");
}

Ms Duration(const YAML::Node& node, const char* what) {
    const auto d = ParseDuration(Scalar(node, what));
    // The unit is required and the value may be at most kMostTimeLimit: '2s' gives 2000, while a
    // bare '2' is refused.
    if (!d || *d > kMostTimeLimit)
        Refuse(node, std::string(what) + " must be a duration with its unit (500ms, 2s, 1min), not '" +
                         node.Scalar() + "'");
    return *d;
}

Approx ApproxOf(const YAML::Node& node, const char* what, Tolerance fallback) {
    // fallback is the tolerance kept when the text gives no ±.
    const auto a = ParseApprox(Scalar(node, what), fallback);
    if (!a)
        Refuse(node,
               std::string(what) +
                   " must be a number, with ± and a tolerance if need be (2.5 ± 0.05, 440 ± 2%), not '" +
                   node.Scalar() + "'");
    return *a;
}

// "1 0 1 0": four bits.
std::string FourBits(const YAML::Node& node, const char* what) {
    std::istringstream in(Scalar(node, what));
    std::string word, out;
    int n = 0;
    while (in >> word) {
        // A word other than 0 or 1 lifts n past any count that could reach 4, so the check below
        // refuses it. The words are rejoined with single spaces, so '1  0 1 0' is kept as '1 0 1
        // 0'.
        if (word != "0" && word != "1") n = 99;
        out += (out.empty() ? "" : " ") + word;
        ++n;
    }
    if (n != 4)
        Refuse(node, std::string(what) + " must be four 0 or 1, as \"1 0 1 0\", not '" + node.Scalar() + "'");
    return out;
}

// The keys of a mapping, each once; another key than those allowed is refused where it stands.
void KnownKeys(const YAML::Node& map, const std::set<std::string>& allowed, const char* where) {
    std::set<std::string> seen;
    for (const auto& item : map) {
        if (!item.first.IsScalar()) Refuse(item.first, std::string("a key of ") + where + " must be a word");
        const std::string key = item.first.Scalar();
        if (!allowed.count(key)) {
            std::string list;
            // The known keys come from a set, so the list in the message is sorted.
            for (const auto& k : allowed) list += (list.empty() ? "" : ", ") + k;
            Refuse(item.first, "unknown key '" + key + "' in " + where + " (known: " + list + ")");
        }
        // A repeated key is refused at its second appearance.
        if (!seen.insert(key).second) Refuse(item.first, "'" + key + "' given twice in " + where);
    }
}

const std::map<std::string, ConditionKind>& ConditionKeys() {
    // lcd-1 and lcd-2 share one kind; ParseCondition tells them apart by setting index to 1 or 2.
    static const std::map<std::string, ConditionKind> keys = {
        {"leds", ConditionKind::Leds},
        {"ssr", ConditionKind::Ssr},
        {"relay", ConditionKind::Relay},
        {"dac", ConditionKind::Dac},
        {"segments", ConditionKind::Segments},
        {"dots", ConditionKind::Dots},
        {"lcd-1", ConditionKind::LcdLine},
        {"lcd-2", ConditionKind::LcdLine},
        {"lcd-cursor", ConditionKind::LcdCursor},
        {"mode", ConditionKind::Mode},
        {"motor-drive", ConditionKind::MotorDrive},
        {"motor-speed", ConditionKind::MotorSpeed},
        {"stepper-position", ConditionKind::StepperPosition},
        {"stepper-direction", ConditionKind::StepperDirection},
        {"stepper-rate", ConditionKind::StepperRate},
        {"speaker", ConditionKind::Speaker},
        {"dip", ConditionKind::Dip},
        {"dcin", ConditionKind::Dcin},
        {"stdout-has", ConditionKind::StdoutHas},
        {"stdout-line", ConditionKind::StdoutLine},
        {"no-warnings", ConditionKind::NoWarnings},
        {"first-mode", ConditionKind::FirstMode},
        {"count", ConditionKind::Count},
        {"toggles", ConditionKind::Toggles},
        {"exit", ConditionKind::Exited},
    };
    return keys;
}

std::string Written(const YAML::Node& node) {
    // A scalar keeps its text as written; a mapping or list is re-emitted on one line in flow
    // form.
    if (node.IsScalar()) return node.Scalar();
    YAML::Emitter out;
    out << YAML::Flow << node;
    return out.c_str();
}

Condition ParseCondition(const std::string& key, const YAML::Node& keyNode, const YAML::Node& v) {
    Condition c;
    c.key = key;
    c.kind = ConditionKeys().at(key);
    c.line = keyNode.Mark().line + 1;
    c.column = keyNode.Mark().column + 1;
    // written keeps the value's text for names and reports, alongside the parsed fields filled
    // below.
    c.written = Written(v);
    const char* what = key.c_str();
    switch (c.kind) {
        case ConditionKind::Leds:
        case ConditionKind::Mode:
        case ConditionKind::FirstMode:
            c.number = IntegerIn(v, what, 0, 255);
            break;
        case ConditionKind::Relay:
            c.number = OnOff(v, what) ? 1 : 0;
            break;
        case ConditionKind::Ssr:
        case ConditionKind::Dip:
        case ConditionKind::Dcin:
            c.text = FourBits(v, what);
            break;
        // The fallback tolerances differ by kind: an absolute 0.02 for dac and motor-speed, none
        // for stepper-position, 5% for stepper-rate and 2% for speaker.
        case ConditionKind::Dac:
            c.approx = ApproxOf(v, what, {0.02, false});
            break;
        case ConditionKind::MotorSpeed:
            c.approx = ApproxOf(v, what, {0.02, false});
            break;
        case ConditionKind::StepperPosition:
            c.approx = ApproxOf(v, what, {0.0, false});
            break;
        case ConditionKind::StepperRate:
            c.approx = ApproxOf(v, what, {0.05, true});
            break;
        case ConditionKind::Speaker:
            c.approx = ApproxOf(v, what, {0.02, true});
            break;
        case ConditionKind::Segments:
            if (v.IsSequence()) {
                if (v.size() != 4) Refuse(v, "segments as a list needs four bytes, digit 1 first");
                for (std::size_t i = 0; i < 4; ++i)
                    c.segments[i] = static_cast<int>(IntegerIn(v[i], "a segment byte", 0, 255));
            } else {
                const std::string s = Scalar(v, what);
                int digit = 0;
                for (std::size_t i = 0; i < s.size(); ++i) {
                    // A dot sets bit 0x80 of the digit before it, once: '1.2' marks digit 1. A
                    // leading dot, or a second dot in a row, is looked up as a character and
                    // refused.
                    if (s[i] == '.' && digit > 0 && !(c.segments[digit - 1] & 0x80)) {
                        c.segments[digit - 1] |= 0x80;
                        continue;
                    }
                    const auto code = SegmentCode(s[i]);
                    // digit == 4 refuses a fifth character, but a dot after the fourth digit is
                    // still taken by the branch above, so '1234.' gives four digits.
                    if (!code || digit == 4)
                        Refuse(
                            v,
                            "segments must be four digits as the display reads (0-9, A-F, H, L, P, -, blank, "
                            "a dot after a digit), or a list of four bytes, not '" +
                                s + "'");
                    c.segments[digit++] = *code;
                }
                // Fewer than four characters is refused, since blanks must be written as spaces: '
                // 12' is two blanks, then 1 and 2.
                if (digit != 4)
                    Refuse(v, "segments must give all four digits, blanks as spaces: '" + s + "'");
            }
            break;
        case ConditionKind::Dots:
            if (!v.IsSequence() || v.size() != 7)
                Refuse(v, "dots must be a list of the seven rows, top first");
            for (std::size_t r = 0; r < 7; ++r) {
                const std::string row = Scalar(v[r], "a row of dots");
                if (row.size() != 16 || row.find_first_not_of("#.") != std::string::npos)
                    Refuse(v[r], "a row of dots is 16 of '#' (lit) and '.' (dark), not '" + row + "'");
                c.dots[r] = row;
            }
            break;
        case ConditionKind::LcdLine:
            c.index = key == "lcd-1" ? 1 : 2;
            c.text = Scalar(v, what);
            // Shorter text is kept as given; only more than 16 characters is refused here.
            if (c.text.size() > 16)
                Refuse(v, "an LCD line holds 16 characters, not " + std::to_string(c.text.size()));
            break;
        case ConditionKind::LcdCursor: {
            const std::string s = Scalar(v, what);
            const auto comma = s.find(',');
            const auto l = comma == std::string::npos ? std::nullopt : Integer(s.substr(0, comma));
            const auto col = comma == std::string::npos ? std::nullopt : Integer(s.substr(comma + 1));
            // Both parts go through Integer, so spaces around the comma are allowed, and -1 is
            // accepted on either side.
            if (!l || !col || *l < -1 || *l > 2 || *col < -1 || *col > 39)
                Refuse(v, "lcd-cursor is line,column as state shows it (\"1,5\"), not '" + s + "'");
            c.line2 = static_cast<int>(*l);
            c.column2 = static_cast<int>(*col);
            break;
        }
        case ConditionKind::MotorDrive: {
            const std::string s = Lower(Scalar(v, what));
            // The word is lower-cased first, so 'Left' works; the numbers -1, 0 and 1 are accepted
            // as well.
            if (s == "left" || s == "-1")
                c.number = -1;
            else if (s == "stop" || s == "0")
                c.number = 0;
            else if (s == "right" || s == "1")
                c.number = 1;
            else
                Refuse(v, "motor-drive must be left, stop or right, not '" + v.Scalar() + "'");
            break;
        }
        case ConditionKind::StepperDirection: {
            const std::string s = Lower(Scalar(v, what));
            if (s == "forward")
                c.number = 1;
            else if (s == "backward")
                c.number = -1;
            else if (s == "still")
                c.number = 0;
            else
                Refuse(v, "stepper-direction must be forward, backward or still, not '" + v.Scalar() + "'");
            break;
        }
        case ConditionKind::StdoutHas:
        case ConditionKind::StdoutLine:
            c.text = Scalar(v, what);
            break;
        case ConditionKind::NoWarnings: {
            const std::string s = Scalar(v, what);
            if (s != "since-start" && s != "since-step")
                Refuse(v, "no-warnings must be since-start or since-step, not '" + s + "'");
            c.sinceStart = s == "since-start";
            break;
        }
        case ConditionKind::Exited:
            c.number = IntegerIn(v, what, 0, 255);
            break;
        case ConditionKind::Count: {
            if (!v.IsMap())
                Refuse(v,
                       "count needs a mapping: {register: PA, access: write, value: 0x01, min: 1, max: 9, "
                       "since: step}");
            KnownKeys(v, {"register", "access", "value", "min", "max", "since"}, "count");
            if (v["register"]) {
                const std::string r = Scalar(v["register"], "register");
                const char* names[] = {"PA", "PB", "PC", "control"};
                // Register names match without regard to case, so 'pa' and 'Control' are taken;
                // the index follows the order PA, PB, PC, control.
                for (int i = 0; i < 4; ++i)
                    if (Lower(r) == Lower(names[i])) c.reg = i;
                if (c.reg < 0)
                    Refuse(v["register"], "register must be PA, PB, PC or control, not '" + r + "'");
            }
            if (v["access"]) {
                const std::string a = Scalar(v["access"], "access");
                // access is compared with its case, unlike register, so 'Write' is refused.
                if (a == "any")
                    c.access = 0;
                else if (a == "write")
                    c.access = 1;
                else if (a == "read")
                    c.access = 2;
                else
                    Refuse(v["access"], "access must be write, read or any, not '" + a + "'");
            }
            if (v["value"]) c.value = static_cast<int>(IntegerIn(v["value"], "value", 0, 255));
            // min defaults to 1 and max to -1, which means no upper bound, so a count with neither
            // asks for at least one match.
            c.min = v["min"] ? IntegerIn(v["min"], "min", 0, 1000000000) : 1;
            c.max = v["max"] ? IntegerIn(v["max"], "max", 0, 1000000000) : -1;
            if (c.max >= 0 && c.max < c.min) Refuse(v["max"], "max is below min");
            // since defaults to step unless since: start is given.
            c.sinceStart = false;
            if (v["since"]) {
                const std::string s = Scalar(v["since"], "since");
                if (s != "start" && s != "step")
                    Refuse(v["since"], "since must be start or step, not '" + s + "'");
                c.sinceStart = s == "start";
            }
            break;
        }
        case ConditionKind::Toggles: {
            if (!v.IsMap()) Refuse(v, "toggles needs a mapping: {led: 0, every: 500ms, tolerance: 5%}");
            KnownKeys(v, {"led", "every", "tolerance"}, "toggles");
            if (!v["led"] || !v["every"]) Refuse(v, "toggles needs led and every");
            // led must be 0 to 7 and every a duration above 0: every: 500ms sets a period of 500
            // with a default tolerance of 5%.
            c.index = static_cast<int>(IntegerIn(v["led"], "led", 0, 7));
            c.approx.value = Duration(v["every"], "every");
            if (c.approx.value <= 0) Refuse(v["every"], "every must be longer than 0");
            c.approx.tolerance = {0.05, true};
            if (v["tolerance"]) {
                // The tolerance is parsed as if it followed '0 ± ', so '5%' reads as a share of
                // 0.05, and '20' or '20ms' as an amount of 20.
                const auto a = ParseApprox("0 ± " + Scalar(v["tolerance"], "tolerance"), {});
                if (!a)
                    Refuse(v["tolerance"], "tolerance is a number of ms or a share (5%), not '" +
                                               v["tolerance"].Scalar() + "'");
                c.approx.tolerance = a->tolerance;
                if (!c.approx.tolerance.relative) {
                    // given in ms, as the period is; "20ms" too
                    const auto d = ParseDuration(v["tolerance"].Scalar());
                    if (d) c.approx.tolerance.amount = *d;
                }
            }
            break;
        }
    }
    return c;
}

std::vector<Condition> ParseConditions(const YAML::Node& v, const char* step) {
    // An empty mapping is refused as well, so a step always checks at least one condition.
    if (!v.IsMap() || v.size() == 0)
        Refuse(v, std::string(step) + " needs a mapping of conditions, as {leds: 0x01}");
    std::set<std::string> known;
    for (const auto& [k, kind] : ConditionKeys()) known.insert(k);
    // KnownKeys runs first, so an unknown or repeated condition key is refused before any value is
    // parsed.
    KnownKeys(v, known, step);
    std::vector<Condition> out;
    for (const auto& item : v) out.push_back(ParseCondition(item.first.Scalar(), item.first, item.second));
    return out;
}

// "1 on" / "5 press" / "0 2.5": the input step's words, checked as the board would, as its command.
std::string InputCommand(const std::string& step, const YAML::Node& v, bool& press) {
    std::istringstream in(Scalar(v, step.c_str()));
    std::vector<std::string> w;
    std::string word;
    while (in >> word) w.push_back(word);
    // press is reset first, so only a 'key ... press' step returns with it set.
    press = false;
    const auto bad = [&](const char* form) {
        Refuse(v, step + " is '" + form + "', not '" + v.Scalar() + "'");
    };
    if (step == "dip" || step == "dcin") {
        if (w.size() != 2 || w[0].size() != 1 || w[0][0] < '1' || w[0][0] > '4' ||
            (w[1] != "on" && w[1] != "off"))
            bad("<1..4> on|off");
        // dip and dcin take switch 1 to 4 and on or off: '2 on' becomes 'dip 2 on'.
        return step + ' ' + w[0] + ' ' + w[1];
    }
    if (step == "key") {
        if (w.size() != 2 || w[0].size() != 1 ||
            !(std::isdigit(static_cast<unsigned char>(w[0][0])) || w[0][0] == 'A' || w[0][0] == 'B'))
            bad("<0..9|A|B> down|up|press");
        // A press returns the bare 'key 5'; Play sends it once with ' down' and once with ' up'.
        if (w[1] == "press") {
            press = true;
            return "key " + w[0];
        }
        if (w[1] != "down" && w[1] != "up") bad("<0..9|A|B> down|up|press");
        return "key " + w[0] + ' ' + w[1];
    }
    // knob
    const auto volts = w.size() == 2 ? Number(w[1]) : std::nullopt;
    // The volts are checked as a number from 0 to 5 but passed on as written, so '0 2.50' sends
    // 'knob 0 2.50'.
    if (w.size() != 2 || (w[0] != "0" && w[0] != "1") || !volts || *volts < 0 || *volts > 5)
        bad("<0|1> <volts 0..5>");
    return "knob " + w[0] + ' ' + w[1];
}

std::string StepName(const Step& s) {
    // Default step names read like 'wait 500 ms', 'key 5 press' or 'expect leds=0x01'.
    switch (s.kind) {
        case StepKind::Input:
            return s.command + (s.press ? " press" : "");
        case StepKind::Wait:
            return "wait " + FormatMs(s.duration);
        case StepKind::WaitFor:
        case StepKind::Expect: {
            std::string out = s.kind == StepKind::WaitFor ? "wait-for" : "expect";
            for (const Condition& c : s.conditions) out += ' ' + c.key + '=' + c.written;
            return out;
        }
    }
    return {};
}

Step ParseStep(const YAML::Node& node) {
    if (!node.IsMap() || node.size() == 0)
        Refuse(node, "a step is a mapping of one step: wait, wait-for, expect, dip, dcin, key or knob");
    static const std::set<std::string> kinds = {"wait", "wait-for", "expect", "dip", "dcin", "key", "knob"};
    Step s;
    s.line = node.Mark().line + 1;
    s.column = node.Mark().column + 1;
    std::string kind;
    // The first pass finds the one step word and refuses unknown keys with the full list of words;
    // KnownKeys below then catches a repeated key.
    for (const auto& item : node) {
        if (!item.first.IsScalar()) Refuse(item.first, "a step's key must be a word");
        const std::string k = item.first.Scalar();
        if (kinds.count(k)) {
            if (!kind.empty())
                Refuse(item.first, "one step a list item: '" + kind + "' and '" + k + "' together");
            kind = k;
        } else if (k != "name" && k != "timeout") {
            Refuse(item.first,
                   "unknown step '" + k +
                       "' (known: wait, wait-for, expect, dip, dcin, key, knob; and name, timeout)");
        }
    }
    if (kind.empty()) Refuse(node, "a step needs one of wait, wait-for, expect, dip, dcin, key, knob");
    KnownKeys(node, {kind, "name", "timeout"}, "a step");
    if (node["timeout"] && kind != "wait-for") {
        // point at the key itself
        for (const auto& item : node)
            if (item.first.Scalar() == "timeout") Refuse(item.first, "timeout belongs to wait-for only");
    }
    const YAML::Node v = node[kind];
    if (kind == "wait") {
        s.kind = StepKind::Wait;
        s.duration = Duration(v, "wait");
    } else if (kind == "wait-for" || kind == "expect") {
        s.kind = kind == "expect" ? StepKind::Expect : StepKind::WaitFor;
        s.conditions = ParseConditions(v, kind.c_str());
        // An expect also gets kDefaultWaitForTimeout, since a timeout key was refused above;
        // Play's expect branch never reads it.
        s.duration = node["timeout"] ? Duration(node["timeout"], "timeout") : kDefaultWaitForTimeout;
    } else {
        s.kind = StepKind::Input;
        s.command = InputCommand(kind, v, s.press);
    }
    // A name given in the scenario replaces the one built from the step.
    s.name = node["name"] ? Scalar(node["name"], "name") : StepName(s);
    return s;
}

Scenario ParseRoot(const YAML::Node& root, const std::string& file) {
    if (!root.IsMap()) Refuse(root, "a scenario is a mapping: name, module, time-limit, steps");
    KnownKeys(root, {"name", "module", "time-limit", "steps"}, "the scenario");
    Scenario s;
    s.file = file;
    // name, module and steps must be present; without time-limit, the Scenario keeps its own
    // default.
    if (!root["name"] || !root["module"] || !root["steps"])
        Refuse(root, "a scenario needs name, module and steps");
    s.name = Scalar(root["name"], "name");
    s.module = Scalar(root["module"], "module");
    if (!board::ModuleForName(s.module)) Refuse(root["module"], "no module is called '" + s.module + "'");
    if (root["time-limit"]) {
        s.timeLimit = Duration(root["time-limit"], "time-limit");
        if (s.timeLimit <= 0) Refuse(root["time-limit"], "time-limit must be longer than 0");
    }
    const YAML::Node steps = root["steps"];
    if (!steps.IsSequence() || steps.size() == 0) Refuse(steps, "steps is a list of at least one step");
    // Steps are parsed in order, so the first bad step is the one reported.
    for (const auto& step : steps) s.steps.push_back(ParseStep(step));
    return s;
}

}  // namespace

double Tolerance::of(double expected) const {
    // A relative tolerance scales with the expected value's size: 2% of 440 or of -440 is 8.8.
    return relative ? std::abs(expected) * amount : amount;
}

std::string Tolerance::text() const {
    char out[32];
    // Relative amounts are stored as shares and shown as percents: 0.02 prints '2%'.
    if (relative)
        std::snprintf(out, sizeof out, "%g%%", amount * 100);
    else
        std::snprintf(out, sizeof out, "%g", amount);
    return out;
}

// The slack is 1e-9 of the value, and at least 1e-9: 440 ± 2% holds from 431.2 to 448.8, plus that
// hair.
bool Approx::holds(double seen) const {
    // a hair of slack for the decimal forms both sides went through
    return std::abs(seen - value) <= tolerance.of(value) + 1e-9 * std::max(1.0, std::abs(value));
}

std::string Approx::text() const {
    char out[48];
    std::snprintf(out, sizeof out, "%g", value);
    // With no tolerance only the value is shown, so an exact stepper position reads '12', not '12
    // ± 0'.
    return tolerance.amount > 0 ? std::string(out) + " ± " + tolerance.text() : out;
}

std::string ScenarioError::text() const {
    if (line <= 0) return file + ": " + message;
    return file + ':' + std::to_string(line) + ':' + std::to_string(column) + ": " + message;
}

std::optional<Ms> ParseDuration(std::string_view text) {
    const std::string s = Trim(text);
    // The unit is the run of letters at the end, and the text before it, trimmed, is the number:
    // '1.5 s' is 1500 and '2min' is 120000.
    std::size_t unit = s.size();
    while (unit > 0 && std::isalpha(static_cast<unsigned char>(s[unit - 1]))) --unit;
    const std::string u = s.substr(unit);
    const auto n = Number(std::string_view(s).substr(0, unit));
    // A negative number, or a missing or unknown unit, gives nullopt, so '2' and '2h' are both
    // refused.
    if (!n || *n < 0) return std::nullopt;
    if (u == "ms") return *n;
    if (u == "s") return *n * 1000;
    if (u == "min") return *n * 60000;
    return std::nullopt;
}

std::optional<Approx> ParseApprox(std::string_view text, Tolerance fallback) {
    std::string s(text);
    // '±' is two bytes in UTF-8, like the '+-' alternative, so one width serves both.
    std::size_t at = s.find("±");
    std::size_t width = 2;
    if (at == std::string::npos) {
        at = s.find("+-");
        width = 2;
    }
    Approx a;
    a.tolerance = fallback;
    // With no ±, the whole text is the value and fallback stays the tolerance: '440' with {0.02,
    // true} means 440 ± 2%.
    const auto value = Number(at == std::string::npos ? s : s.substr(0, at));
    if (!value) return std::nullopt;
    a.value = *value;
    if (at == std::string::npos) return a;
    std::string t = Trim(s.substr(at + width));
    bool relative = false;
    // A trailing % makes the tolerance relative and divides it by 100; a trailing ms is dropped
    // and the amount taken as given. So '2.5 ± 0.05' gives 0.05, and '440 ± 2%' gives 0.02
    // relative.
    if (!t.empty() && t.back() == '%') {
        relative = true;
        t.pop_back();
    } else if (t.size() > 2 && t.substr(t.size() - 2) == "ms") {
        t.resize(t.size() - 2);
    }
    const auto amount = Number(t);
    if (!amount || *amount < 0) return std::nullopt;
    a.tolerance = {relative ? *amount / 100 : *amount, relative};
    return a;
}

std::optional<int> SegmentCode(char c) {
    static constexpr int digits[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // Digits index the table. A, C, E, F, H, L, P and either case of b and d are accepted, and a
    // space is blank. Anything else gives nullopt, which ParseCondition refuses.
    if (c >= '0' && c <= '9') return digits[c - '0'];
    switch (c) {
        case ' ':
            return 0x00;
        case '-':
            return 0x40;
        case 'A':
            return 0x77;
        case 'b':
        case 'B':
            return 0x7C;
        case 'C':
            return 0x39;
        case 'd':
        case 'D':
            return 0x5E;
        case 'E':
            return 0x79;
        case 'F':
            return 0x71;
        case 'H':
            return 0x76;
        case 'L':
            return 0x38;
        case 'P':
            return 0x73;
        default:
            return std::nullopt;
    }
}

std::string FormatMs(Ms ms) {
    char out[32];
    // Under a second, the milliseconds are shown with %g, as '500 ms'; from a second on, three
    // decimals of seconds, as '2.500 s'.
    if (ms < 1000)
        std::snprintf(out, sizeof out, "%g ms", ms);
    else
        std::snprintf(out, sizeof out, "%.3f s", ms / 1000);
    return out;
}

std::variant<Scenario, ScenarioError> ParseScenario(std::string_view yaml, const std::string& file) {
    try {
        const YAML::Node root = YAML::Load(std::string(yaml));
        // An empty document loads as a null node and is refused at 1:1.
        if (!root || root.IsNull()) return ScenarioError{file, 1, 1, "the scenario is empty"};
        return ParseRoot(root, file);
    } catch (const Refusal& r) {
        return ScenarioError{file, r.line, r.column, r.message};
    } catch (const YAML::Exception& e) {
        // yaml-cpp's own parse errors carry a 0-based mark too, shifted to 1-based like a
        // Refusal's.
        return ScenarioError{file, e.mark.line + 1, e.mark.column + 1, e.msg};
    }
}

std::variant<Scenario, ScenarioError> LoadScenario(const std::string& path) {
    // The file is read in binary, so the text reaches YAML::Load unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) return ScenarioError{path, 0, 0, "cannot read the scenario"};
    std::ostringstream text;
    text << in.rdbuf();
    // The whole file is read before the cap of 1,048,576 bytes is checked.
    if (text.str().size() > (1u << 20)) return ScenarioError{path, 0, 0, "the scenario is over 1 MB"};
    return ParseScenario(text.str(), path);
}

}  // namespace checker
