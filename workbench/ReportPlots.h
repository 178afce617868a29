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

// A title of one line, or a title and " — " what it counts (drawn on a second line).
std::string groupedBars(const std::string& title, const std::vector<std::string>& groups,
                        const std::vector<Series>& series, bool percent);
std::string lines(const std::string& title, const std::string& xLabel,
                  const std::vector<Series>& series, bool percent);
// The causes of misses counted, one stacked bar per step and skill.
std::string causeBars(const nlohmann::json& f, const std::vector<std::string>& skills);
// Throws as points: where (x, y) and whether they scored.
struct ScatterPoint {
    double x = 0, y = 0;
    bool scored = false;
};
// The x axis spans at least xFrom to xTo when they are given (xFrom < xTo).
std::string throwScatter(const std::string& title, const std::vector<ScatterPoint>& points,
                         const std::string& xLabel, const std::string& yLabel, double xFrom = 0,
                         double xTo = 0);
// One histogram per skill, each over its own range of scores.
std::string scoreHistogram(const nlohmann::json& f, const std::string& skill);
// Every plot on one sheet, two a row: a picture of the report for a page that links it.
std::string plotSheet(const std::vector<std::string>& plots);

}  // namespace ringshot::bot::report
