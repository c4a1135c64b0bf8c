/*
 * Renders a RunResult with its RunInfo as plain text, JSON or JUnit XML. Each format walks the
 * checks in order: failed ones carry expected, seen, note and bus rows, and skipped ones carry
 * their note. The run's error and the program's stdout and stderr follow. Every string bound for
 * JSON or XML passes through CleanText first, so Json and Xml only escape the characters CleanText
 * keeps.
 */
#include "checker/report.h"

#include <cstdio>

namespace checker {

namespace {

std::string Seconds(Ms ms) {
    char out[32];
    // Three decimals of seconds: 1500 ms prints as 1.500.
    std::snprintf(out, sizeof out, "%.3f", ms / 1000);
    return out;
}

const char* Word(Outcome o) {
    switch (o) {
        case Outcome::Passed:
            return "PASS";
        case Outcome::Failed:
            return "FAIL";
        case Outcome::Skipped:
            return "SKIP";
    }
    // Reached only for a value outside the three outcomes.
    return "?";
}

std::string Json(const std::string& text) {
    std::string out = "\"";
    // CleanText has already dropped every control character except newline and tab, so those two,
    // the quote and the backslash are all that JSON still needs escaped.
    for (char c : CleanText(text)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + '"';
}

std::string Xml(const std::string& text) {
    std::string out;
    // After CleanText no control characters that XML forbids remain; escaping all five markup
    // characters lets the text go into attributes and element bodies alike.
    for (char c : CleanText(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string CheckTitle(const CheckResult& c) {
    return "step " + std::to_string(c.step) + " (line " + std::to_string(c.line) + "): " + c.name;
}

}  // namespace

std::string CleanText(const std::string& bytes) {
    std::string out;
    // Bytes are read as unsigned, so comparisons with 0x80 and above work where char is signed.
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            // Other ASCII control characters, carriage return included, are dropped without a
            // mark, unlike bad UTF-8, which leaves '?'.
            if (c >= 0x20 || c == '\n' || c == '\t') out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the length: C2 to DF two bytes, E0 to EF three, F0 to F4 four; C0,
        // C1, F5 and above and stray continuation bytes get 0 and are refused.
        int len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) ok = (s[i + k] & 0xC0) == 0x80;
        // no overlong forms, surrogates or code points past U+10FFFF
        if (ok && len == 3) ok = !(c == 0xE0 && s[i + 1] < 0xA0) && !(c == 0xED && s[i + 1] >= 0xA0);
        if (ok && len == 4) ok = !(c == 0xF0 && s[i + 1] < 0x90) && !(c == 0xF4 && s[i + 1] >= 0x90);
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        out.append(bytes, i, len);
        i += len;
    }
    return out;
}

std::string TextReport(const RunResult& r, const RunInfo& info) {
    std::string out = r.scenario + " (" + r.file + "): " + info.command + '\n';
    for (const CheckResult& c : r.checks) {
        out += std::string("  ") + Word(c.outcome) + "  " + CheckTitle(c) + " [" + c.condition + "]  at " +
               Seconds(c.time) + " s\n";
        if (c.outcome == Outcome::Failed) {
            out += "        expected " + c.expected + "\n        seen     " + c.seen + '\n';
            if (!c.note.empty()) out += "        (" + c.note + ")\n";
            if (!c.around.empty()) {
                out += "        the bus then:\n";
                for (const std::string& row : c.around) out += "          " + row + '\n';
            }
        } else if (c.outcome == Outcome::Skipped && !c.note.empty()) {
            out += "        " + c.note + '\n';
        }
    }
    if (!r.error.empty()) out += "  ERROR " + r.error + '\n';
    if (!info.errors.empty()) {
        out += "  the program's stderr:\n";
        std::string line;
        // stderr is indented line by line, and a last line without a newline is still printed.
        for (char ch : info.errors) {
            if (ch == '\n') {
                out += "    " + line + '\n';
                line.clear();
            } else {
                line += ch;
            }
        }
        if (!line.empty()) out += "    " + line + '\n';
    }
    std::size_t passed = 0;
    // The bool adds as 0 or 1, counting the passed checks.
    for (const CheckResult& c : r.checks) passed += c.outcome == Outcome::Passed;
    const std::size_t failed = r.failures();
    // The verdict comes from passed(), so a run with an error or a timeout says FAILED even with 0
    // failed checks.
    out += (r.passed() ? "PASSED: " : "FAILED: ") + std::to_string(passed) + " passed, " +
           std::to_string(failed) + " failed" + (r.timedOut ? ", time limit reached" : "") + " in " +
           Seconds(r.duration) + " s\n";
    return out;
}

std::string JsonReport(const RunResult& r, const RunInfo& info) {
    // The seconds fields are bare numbers, not strings; every text field goes through Json.
    std::string out =
        "{\"scenario\": " + Json(r.scenario) + ", \"file\": " + Json(r.file) +
        ", \"command\": " + Json(info.command) + ", \"passed\": " + (r.passed() ? "true" : "false") +
        ", \"timed_out\": " + (r.timedOut ? "true" : "false") + ", \"error\": " + Json(r.error) +
        ", \"seconds\": " + Seconds(r.duration) + ",\n \"checks\": [";
    for (std::size_t i = 0; i < r.checks.size(); ++i) {
        const CheckResult& c = r.checks[i];
        out += std::string(i ? "," : "") + "\n  {\"step\": " + std::to_string(c.step) +
               ", \"line\": " + std::to_string(c.line) + ", \"name\": " + Json(c.name) +
               ", \"condition\": " + Json(c.condition) + ", \"outcome\": " +
               Json(c.outcome == Outcome::Passed   ? "passed"
                    : c.outcome == Outcome::Failed ? "failed"
                                                   : "skipped") +
               ", \"expected\": " + Json(c.expected) + ", \"seen\": " + Json(c.seen) +
               ", \"seconds\": " + Seconds(c.time) + ", \"note\": " + Json(c.note) + ", \"bus\": [";
        for (std::size_t k = 0; k < c.around.size(); ++k) out += (k ? ", " : "") + Json(c.around[k]);
        out += "]}";
    }
    out += "],\n \"stdout\": " + Json(info.output) +
           ", \"stdout_dropped\": " + std::to_string(info.outputDropped) +
           ", \"stderr\": " + Json(info.errors) + "}\n";
    return out;
}

std::string JunitReport(const RunResult& r, const RunInfo& info) {
    std::size_t skipped = 0;
    for (const CheckResult& c : r.checks) skipped += c.outcome == Outcome::Skipped;
    // A run's error is counted as one more test case, reported under the name 'the run'.
    const std::size_t errors = r.error.empty() ? 0 : 1;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"" +
                      Xml(r.scenario) + "\" tests=\"" + std::to_string(r.checks.size() + errors) +
                      "\" failures=\"" + std::to_string(r.failures()) + "\" errors=\"" +
                      std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) + "\" time=\"" +
                      Seconds(r.duration) + "\">\n";
    for (const CheckResult& c : r.checks) {
        out += "    <testcase classname=\"" + Xml(r.scenario) + "\" name=\"" +
               Xml(CheckTitle(c) + " [" + c.condition + "]") + "\" time=\"" + Seconds(c.time) + "\"";
        // Passed checks become empty self-closing test cases.
        if (c.outcome == Outcome::Passed) {
            out += "/>\n";
            continue;
        }
        out += ">\n";
        if (c.outcome == Outcome::Skipped) {
            out += "      <skipped message=\"" + Xml(c.note) + "\"/>\n";
        } else {
            std::string body =
                "expected " + c.expected + "\nseen     " + c.seen + "\nat " + Seconds(c.time) + " s\n";
            if (!c.note.empty()) body += c.note + '\n';
            for (const std::string& row : c.around) body += row + '\n';
            // The message attribute holds a one-line summary; the body adds the time, the note and
            // the bus rows on lines of their own.
            out += "      <failure message=\"" + Xml("expected " + c.expected + ", seen " + c.seen) + "\">" +
                   Xml(body) + "</failure>\n";
        }
        out += "    </testcase>\n";
    }
    if (errors)
        out += "    <testcase classname=\"" + Xml(r.scenario) + "\" name=\"the run\"><error message=\"" +
               Xml(r.error) + "\"/></testcase>\n";
    // stdout and stderr are written even when empty.
    out += "    <system-out>" + Xml(info.output) + "</system-out>\n    <system-err>" + Xml(info.errors) +
           "</system-err>\n  </testsuite>\n</testsuites>\n";
    return out;
}

}  // namespace checker
