/*
 * Finds the success rates that differ between two reports by more than chance explains. changes()
 * walks the new report's steps, finds the old step of the same name through stepNamed() and tests
 * the skills both sides hold; a change that passes gives a sentence for reading and an item with
 * the raw numbers. Steps found on one side only give a sentence but no item. The old report is
 * read with fallbacks for missing keys, while the new one must already have its steps and their
 * skills filled in.
 */
#include <cmath>
#include <set>

#include "workbench/Report.h"
#include "workbench/ReportFormat.h"

namespace ringshot::bot {

using namespace report;

namespace {

// Thousands apart by commas, as a designer reads counts.
std::string count(long n) {
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: 1234567 gets one
        // before index 1 (six left) and index 4 (three left), giving 1,234,567.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (n < 0 ? "-" : "") + out;
}

const json* stepNamed(const json& report, const std::string& name) {
    if (!report.contains("steps") || !report["steps"].is_array()) return nullptr;
    for (const json& s : report["steps"])
        if (s.value("name", "") == name) return &s;
    return nullptr;
}

}  // namespace

json changes(const json& old, const json& now, const std::string& oldDir) {
    json items = json::array();
    json sentences = json::array();
    std::set<std::string> oldNames, newNames;
    for (const json& s : old.value("steps", json::array())) oldNames.insert(s.value("name", ""));
    for (const json& s : now["steps"]) newNames.insert(s["name"].get<std::string>());
    for (const json& st : now["steps"]) {
        const std::string name = st["name"];
        const json* before = stepNamed(old, name);
        if (!before) {
            sentences.push_back(name + ": a new step, not in the old report.");
            continue;
        }
        for (auto it = st["skills"].begin(); it != st["skills"].end(); ++it) {
            const std::string& skill = it.key();
            if (!before->contains("skills") || !(*before)["skills"].contains(skill)) continue;
            const json& a = (*before)["skills"][skill];
            const json& b = it.value();
            const double n1 = a.value("throws", 0), n2 = b.value("throws", 0);
            const double s1 = a.value("scored", 0), s2 = b.value("scored", 0);
            // Too few throws on either side drop the skill without a sentence.
            if (n1 < kCompareLeastThrows || n2 < kCompareLeastThrows) continue;
            // The error is taken from the pooled share. With 50 of 100 before and 70 of 100 now, p
            // is 0.6, se about 0.069 and z about 2.9.
            const double p1 = s1 / n1, p2 = s2 / n2, p = (s1 + s2) / (n1 + n2);
            const double se = std::sqrt(p * (1 - p) * (1 / n1 + 1 / n2));
            // se is 0 when both sides scored nothing or scored with every throw; the rates are
            // then equal, and z is set to 0 instead of dividing by zero.
            const double z = se > 0 ? (p2 - p1) / se : 0;
            if (std::abs(z) <= kCompareZ) continue;
            const double points = 100 * (p2 - p1);
            const long met1 = a.value("levels", 0), met2 = b.value("levels", 0);
            sentences.push_back(name + " got " + (points > 0 ? "easier" : "harder") + " for " +
                                skill + ": success " + fixed(100 * p1, 1) + "% → " +
                                fixed(100 * p2, 1) + "% (" + (points > 0 ? "+" : "") +
                                fixed(points, 1) + " points; " + count(met1) + " and " +
                                count(met2) + " levels met, " + count(static_cast<long>(n1)) +
                                " and " + count(static_cast<long>(n2)) + " throws).");
            items.push_back({{"step", name},
                             {"skill", skill},
                             {"old", p1},
                             {"new", p2},
                             {"z", z},
                             {"oldLevels", met1},
                             {"newLevels", met2},
                             {"oldThrows", n1},
                             {"newThrows", n2}});
        }
    }
    for (const std::string& name : oldNames)
        if (!newNames.count(name)) sentences.push_back(name + ": in the old report, gone now.");
    // Tests the items, not the sentences, so a report with only new or gone steps still says that
    // no rate moved.
    if (items.empty()) sentences.push_back("No step's success rate changed beyond noise.");
    return {{"from", oldDir},
            {"rule", "a success rate changed when it moved by more than " + fixed(kCompareZ, 0) +
                         " standard errors of the difference of two shares over those throws "
                         "(a two-proportion z-test), with at least " +
                         std::to_string(kCompareLeastThrows) + " throws on each side"},
            {"sentences", sentences},
            {"items", items}};
}

}  // namespace ringshot::bot
