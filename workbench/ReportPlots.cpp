/*
 * Draws each plot as a string of SVG, built up piece by piece in a stream. A plot finds the range
 * of its values and rounds it to tidy axis ends, then writes the frame and title with svgOpen, its
 * axes, legend and marks, and last the closing tag that svgOpen leaves to it. Since y grows
 * downward in SVG, values are measured up from the baseline at kH - kB. The histogram hands its
 * bins to groupedBars, and plotSheet nests finished plots by rewriting their opening tag.
 */
#include "workbench/ReportPlots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "workbench/ReportFormat.h"

namespace ringshot::bot::report {

namespace {

// The picture's size and its left, right, top and bottom margins in pixels. They leave a plot area
// 568 wide and 198 high, from x 56 to 624 and y 66 to 264.
constexpr int kW = 640, kH = 320, kL = 56, kR = 16, kT = 66, kB = 56;

// A title on the first line and, after " — ", what it counts on the second, smaller: each
// stays within the plot's width.
std::string svgOpen(const std::string& title) {
    // The dash takes three bytes in UTF-8, so with its two spaces the separator is the 5 bytes
    // skipped below. Without it, head takes the whole title and sub stays empty.
    const size_t dash = title.find(" — ");
    const std::string head = title.substr(0, dash);
    const std::string sub = dash == std::string::npos ? "" : title.substr(dash + 5);
    std::ostringstream s;
    // The text must begin with the opening bracket and the name svg, since plotSheet cuts those
    // four characters off. The element stays open for the caller to close.
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << kW << " " << kH
      << "\" width=\"" << kW << "\" height=\"" << kH << "\" font-family=\"sans-serif\""
      << " font-size=\"11\"><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>"
      << "<text x=\"" << kL << "\" y=\"20\" font-size=\"14\" font-weight=\"bold\">" << escape(head)
      << "</text>";
    if (!sub.empty())
        s << "<text x=\"" << kL << "\" y=\"36\" fill=\"#4a4f6a\">" << escape(sub) << "</text>";
    return s.str();
}

// Left to right, under the title unless placed elsewhere: `top` is the swatches' top edge.
std::string legend(const std::vector<Series>& series, int top = 44, int gap = 24) {
    std::ostringstream s;
    int x = kL;
    for (const Series& se : series) {
        s << "<rect x=\"" << x << "\" y=\"" << top << "\" width=\"10\" height=\"10\" fill=\""
          << se.color << "\"/><text x=\"" << x + 13 << "\" y=\"" << top + 9 << "\">"
          << escape(se.name) << "</text>";
        // Text width is estimated at 7 pixels a byte: with the default gap, "guard" moves the next
        // swatch 24 + 35 = 59 pixels on.
        x += gap + 7 * static_cast<int>(se.name.size());
    }
    return s.str();
}

// Bars in groups along the x axis: where each group's k-th bar stands, and the group's label.
struct BarLayout {
    // gw is a group's width and bw a bar's slot; the slots share 80% of the group and leave 10%
    // free on each side. Two groups of two series give gw 284 and bw 113.6. Counting at least 1 of
    // each avoids dividing by zero.
    double gw, bw;
    BarLayout(size_t groups, size_t series)
        : gw((kW - kL - kR) / static_cast<double>(std::max<size_t>(1, groups))),
          bw(gw * 0.8 / static_cast<double>(std::max<size_t>(1, series))) {}
    double left(size_t g, size_t k) const {
        double gx = kL + gw * static_cast<double>(g);
        return gx + gw * 0.1 + bw * static_cast<double>(k);
    }
    std::string label(size_t g, const std::string& text) const {
        std::ostringstream s;
        s << "<text x=\"" << fixed(kL + gw * static_cast<double>(g) + gw / 2, 1) << "\" y=\""
          << kH - kB + 16 << "\" text-anchor=\"middle\">" << escape(text) << "</text>";
        return s.str();
    }
    // One bar, its hover text `title` already escaped.
    std::string bar(double x, double y, double h, const std::string& color,
                    const std::string& title) const {
        std::ostringstream s;
        s << "<rect x=\"" << fixed(x, 1) << "\" y=\"" << fixed(y, 1) << "\" width=\""
          << fixed(bw - 1, 1) << "\" height=\"" << fixed(h, 1) << "\" fill=\"" << color
          << "\"><title>" << title << "</title></rect>";
        return s.str();
    }
};

// The decimals that show multiples of `step` exactly (at most two).
int digitsFor(double step) {
    // For 2.5, d = 0 leaves a half over and d = 1 gives 25, so one decimal; 0.25 gets two. The
    // tolerance absorbs rounding in the product.
    for (int d = 0; d < 2; ++d) {
        const double scaled = step * std::pow(10, d);
        if (std::abs(scaled - std::round(scaled)) < 1e-9) return d;
    }
    return 2;
}

// A round step that cuts `span` in about four.
double niceStep(double span) {
    // A span of 7 gives raw 1.75 and p 1, so the step is 2. A zero span falls back to 1, because
    // log10 needs a positive number.
    const double raw = span > 0 ? span / 4 : 1;
    const double p = std::pow(10, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * p >= raw) return m * p;
    return 10 * p;
}

// The y axis from 0 to top, with a few labelled lines.
std::string yAxis(double top, bool percent) {
    std::ostringstream s;
    const int plotH = kH - kT - kB;
    for (int i = 0; i <= 4; ++i) {
        double v = top * i / 4;
        int y = kH - kB - plotH * i / 4;
        s << "<line x1=\"" << kL << "\" x2=\"" << kW - kR << "\" y1=\"" << y << "\" y2=\"" << y
          << "\" stroke=\"#ddd\"/><text x=\"" << kL - 6 << "\" y=\"" << y + 4
          << "\" text-anchor=\"end\">"
          << (percent ? fixed(100 * v, 0) + "%" : fixed(v, digitsFor(top / 4))) << "</text>";
    }
    return s.str();
}

double niceTop(double v) {
    // The negated test also catches NaN. The result is above 0, so callers can divide by it: 37
    // has p = 10 and gives 50.
    if (!(v > 0)) return 1;
    double p = std::pow(10, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * p >= v) return m * p;
    return 10 * p;
}

}  // namespace

// Expects one value per group in each series, as fractions when percent is set; a series that is
// too short is drawn as zeros from there on.
std::string groupedBars(const std::string& title, const std::vector<std::string>& groups,
                        const std::vector<Series>& series, bool percent) {
    double top = 0;
    for (const Series& s : series)
        for (double v : s.values) top = std::max(top, v);
    // Percent axes end between 5% and 100%: a largest share of 0.01 still gets a top of 0.05, so
    // tiny shares don't fill the plot, and 0.37 gets 0.5.
    top = percent ? std::max(0.05, std::min(1.0, niceTop(top))) : niceTop(top);
    std::ostringstream s;
    s << svgOpen(title) << legend(series) << yAxis(top, percent);
    const double plotH = kH - kT - kB;
    const BarLayout layout(groups.size(), series.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t k = 0; k < series.size(); ++k) {
            double v = g < series[k].values.size() ? series[k].values[g] : 0;
            double h = top > 0 ? plotH * v / top : 0;
            s << layout.bar(layout.left(g, k), kH - kB - h, h, series[k].color,
                            escape(series[k].name) + ", " + escape(groups[g]) + ": " +
                                (percent ? fixed(100 * v, 1) + "%" : fixed(v, 1)));
        }
        s << layout.label(g, groups[g]);
    }
    s << "</svg>";
    return s.str();
}

std::string lines(const std::string& title, const std::string& xLabel,
                  const std::vector<Series>& series, bool percent) {
    size_t n = 0;
    double top = 0;
    for (const Series& s : series) {
        n = std::max(n, s.values.size());
        for (double v : s.values) top = std::max(top, v);
    }
    top = percent ? 1.0 : niceTop(top);
    std::ostringstream s;
    s << svgOpen(title) << legend(series) << yAxis(top, percent);
    const double plotW = kW - kL - kR, plotH = kH - kT - kB;
    // n points span n - 1 gaps; a single point has none and sits at the left edge.
    const double dx = n > 1 ? plotW / static_cast<double>(n - 1) : plotW;
    for (const Series& se : series) {
        s << "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" << se.color << "\" points=\"";
        for (size_t i = 0; i < se.values.size(); ++i)
            s << fixed(kL + dx * static_cast<double>(i), 1) << ","
              << fixed(kH - kB - plotH * se.values[i] / top, 1) << " ";
        s << "\"/>";
    }
    // With fewer than ten points n / 10 is 0, and without the floor of 1 the label loop would
    // never advance. With 35 points every third index is labelled, 0 to 33.
    size_t every = std::max<size_t>(1, n / 10);
    for (size_t i = 0; i < n; i += every)
        s << "<text x=\"" << fixed(kL + dx * static_cast<double>(i), 1) << "\" y=\"" << kH - kB + 16
          << "\" text-anchor=\"middle\">" << i << "</text>";
    s << "<text x=\"" << kL + plotW / 2 << "\" y=\"" << kH - 14 << "\" text-anchor=\"middle\">"
      << escape(xLabel) << "</text></svg>";
    return s.str();
}

// For each step and skill this reads an object of counts by cause under "misses". The const
// operator[] of nlohmann::json adds no missing keys, so every step must hold every skill asked
// for; an absent cause counts as 0.
std::string causeBars(const json& f, const std::vector<std::string>& skills) {
    std::ostringstream s;
    std::vector<Series> legendSeries;
    for (const char* c : kCauses) legendSeries.push_back({c, kCauseColors.at(c), {}});
    std::string order;
    for (size_t i = 0; i < skills.size(); ++i) order += (i ? ", " : "") + skills[i];
    const json& steps = f["steps"];
    // Counts, not shares: one miss is a small bar, not a whole one.
    double most = 0;
    for (const json& st : steps)
        for (const std::string& k : skills) {
            double total = 0;
            for (const char* c : kCauses) total += st["skills"][k]["misses"].value(c, 0);
            most = std::max(most, total);
        }
    // At least 4 goes in, which niceTop rounds to 5, so a lone miss is at most 39.6 of the 198
    // pixels high.
    const double top = niceTop(std::max(most, 4.0));
    s << svgOpen("Causes of misses, per step — missed throws counted; bars: " + order)
      << yAxis(top, false);
    s << "<g transform=\"translate(0," << kH - 22 << ")\">" << legend(legendSeries, 0, 20)
      << "</g>";
    const double plotH = kH - kT - kB;
    const BarLayout layout(steps.size(), skills.size());
    for (size_t g = 0; g < steps.size(); ++g) {
        for (size_t k = 0; k < skills.size(); ++k) {
            const json& m = steps[g]["skills"][skills[k]]["misses"];
            // The stack grows up from the baseline: y moves by each piece's height before it is
            // drawn, since a rect is placed by its top edge.
            double y = kH - kB;
            double bx = layout.left(g, k);
            for (const char* c : kCauses) {
                const int n = m.value(c, 0);
                double h = plotH * n / top;
                y -= h;
                if (n <= 0) continue;
                s << layout.bar(bx, y, h, kCauseColors.at(c),
                                escape(skills[k]) + ", " + c + ": " + std::to_string(n) +
                                    (n == 1 ? " miss" : " misses"));
            }
        }
        s << layout.label(g, steps[g]["name"].get<std::string>());
    }
    s << "</svg>";
    return s.str();
}

std::string throwScatter(const std::string& title, const std::vector<ScatterPoint>& points,
                         const std::string& xLabel, const std::string& yLabel, double xFrom,
                         double xTo) {
    // The axes through 0 kept in view (or the x range asked for), cut at round steps.
    double x0 = xFrom < xTo ? xFrom : 0, x1 = xFrom < xTo ? xTo : 0, y0 = 0, y1 = 0;
    for (const ScatterPoint& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // The steps come from the raw spans, and the ends are then rounded outward: from -0.7 to 1.6
    // the step is 1 and the axis runs from -1 to 2.
    const double xs = niceStep(x1 - x0), ys = niceStep(y1 - y0);
    // When all values are 0 both ends would meet; taking at least one step keeps px and py from
    // dividing by zero.
    x0 = std::floor(x0 / xs) * xs, x1 = std::max(x0 + xs, std::ceil(x1 / xs) * xs);
    y0 = std::floor(y0 / ys) * ys, y1 = std::max(y0 + ys, std::ceil(y1 / ys) * ys);
    const double plotW = kW - kL - kR, plotH = kH - kT - kB;
    auto px = [&](double x) { return kL + plotW * (x - x0) / (x1 - x0); };
    auto py = [&](double y) { return kH - kB - plotH * (y - y0) / (y1 - y0); };
    std::ostringstream s;
    // The circles below repeat these two colours, so a change has to be made in both places.
    s << svgOpen(title) << legend({{"scored", "#2E9E5B", {}}, {"missed", "#E8505B", {}}});
    // Adding xs over and over gathers rounding error; the half step of slack keeps the last line
    // at x1 from being lost.
    for (double x = x0; x <= x1 + xs / 2; x += xs)
        s << "<line x1=\"" << fixed(px(x), 1) << "\" x2=\"" << fixed(px(x), 1) << "\" y1=\"" << kT
          << "\" y2=\"" << kH - kB << "\" stroke=\"#eee\"/><text x=\"" << fixed(px(x), 1)
          << "\" y=\"" << kH - kB + 16 << "\" text-anchor=\"middle\">" << fixed(x, digitsFor(xs))
          << "</text>";
    for (double y = y0; y <= y1 + ys / 2; y += ys)
        s << "<line x1=\"" << kL << "\" x2=\"" << kW - kR << "\" y1=\"" << fixed(py(y), 1)
          << "\" y2=\"" << fixed(py(y), 1) << "\" stroke=\"#eee\"/><text x=\"" << kL - 6
          << "\" y=\"" << fixed(py(y) + 4, 1) << "\" text-anchor=\"end\">"
          << fixed(y, digitsFor(ys)) << "</text>";
    s << "<line x1=\"" << fixed(px(0), 1) << "\" x2=\"" << fixed(px(0), 1) << "\" y1=\"" << kT
      << "\" y2=\"" << kH - kB << "\" stroke=\"#bbb\"/><line x1=\"" << kL << "\" x2=\"" << kW - kR
      << "\" y1=\"" << fixed(py(0), 1) << "\" y2=\"" << fixed(py(0), 1) << "\" stroke=\"#bbb\"/>";
    // The misses first, so the scoring throws show over them.
    for (bool scored : {false, true})
        for (const ScatterPoint& p : points)
            if (p.scored == scored)
                s << "<circle cx=\"" << fixed(px(p.x), 1) << "\" cy=\"" << fixed(py(p.y), 1)
                  << "\" r=\"2.2\" fill=\"" << (scored ? "#2E9E5B" : "#E8505B")
                  << "\" fill-opacity=\"0.6\"/>";
    s << "<text x=\"" << kL + plotW / 2 << "\" y=\"" << kH - 14 << "\" text-anchor=\"middle\">"
      << escape(xLabel) << "</text><text transform=\"translate(14," << kT + plotH / 2
      << ") rotate(-90)\" text-anchor=\"middle\">" << escape(yLabel) << "</text></svg>";
    return s.str();
}

std::string scoreHistogram(const json& f, const std::string& skill) {
    const json& sk = f["skills"][skill];
    double top = 0;
    for (double v : sk["scores"]) top = std::max(top, v);
    // With no scores, or low ones, the axis still reaches 10, so top is never 0 in the bin
    // division.
    top = niceTop(std::max(top, 10.0));
    const int bins = 20;
    std::vector<std::string> groups;
    // Only every fifth bin has a label, but all get an entry, since groupedBars draws one group
    // per entry. A top of 50 gives 0.0, 12.5, 25.0 and 37.5.
    for (int b = 0; b < bins; ++b)
        groups.push_back(b % 5 == 0 ? fixed(top * b / bins, digitsFor(top / bins * 5))
                                    : std::string());
    Series series{skill, sk["color"], std::vector<double>(bins, 0)};
    double n = 0;
    for (double v : sk["scores"]) {
        // A score equal to top would land in bin 20, past the end, so it joins bin 19; with a top
        // of 50, a score of 12 falls in bin 4.
        int b = std::min(bins - 1, static_cast<int>(v / top * bins));
        series.values[static_cast<size_t>(b)] += 1;
        ++n;
    }
    for (double& v : series.values) v = n > 0 ? v / n : 0;
    return groupedBars("Score distribution, " + skill + " — share of runs; bins of " +
                           fixed(top / bins, digitsFor(top / bins)) + " points; median " +
                           fixed(sk["score"]["median"], 1),
                       groups, {series}, true);
}

std::string plotSheet(const std::vector<std::string>& plots) {
    const int rows = static_cast<int>((plots.size() + 1) / 2);
    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << 2 * kW + 12 << " "
        << rows * (kH + 12) << "\" width=\"" << 2 * kW + 12 << "\" height=\"" << rows * (kH + 12)
        << "\"><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    for (size_t i = 0; i < plots.size(); ++i) {
        // substr(4) drops the plot's own tag opening so that one with x and y can take its place;
        // a string shorter than four characters would throw. The third plot goes to x 0, y 332.
        const std::string& p = plots[i];
        // The nested plot keeps its own frame, placed by x and y.
        out << "<svg x=\"" << (i % 2) * (kW + 12) << "\" y=\"" << (i / 2) * (kH + 12) << "\""
            << p.substr(4) << "\n";
    }
    out << "</svg>\n";
    return out.str();
}

}  // namespace ringshot::bot::report
