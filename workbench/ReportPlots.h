#pragma once
// The report's plots: each a whole SVG picture, drawn from the figures.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ringshot::bot::report {

struct Series {
    std::string name, color;
    std::vector<double> values;
};

std::string groupedBars(const std::string& title, const std::vector<std::string>& groups,
                        const std::vector<Series>& series, bool percent);
std::string lines(const std::string& title, const std::string& xLabel,
                  const std::vector<Series>& series, bool percent);
// The causes of misses as shares of each step's misses, one stacked bar per step and skill.
std::string causeBars(const nlohmann::json& f, const std::vector<std::string>& skills);
// One histogram per skill, each over its own range of scores.
std::string scoreHistogram(const nlohmann::json& f, const std::string& skill);
// Every plot on one sheet, two a row: a picture of the report for a page that links it.
std::string plotSheet(const std::vector<std::string>& plots);

}  // namespace ringshot::bot::report
