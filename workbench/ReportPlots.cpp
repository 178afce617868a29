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

constexpr int kW = 640, kH = 300, kL = 56, kR = 16, kT = 50, kB = 56;

std::string svgOpen(const std::string& title) {
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << kW << " " << kH
      << "\" width=\"" << kW << "\" height=\"" << kH << "\" font-family=\"sans-serif\""
      << " font-size=\"11\"><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>"
      << "<text x=\"" << kL << "\" y=\"20\" font-size=\"14\" font-weight=\"bold\">" << escape(title)
      << "</text>";
    return s.str();
}

// Left to right, under the title unless placed elsewhere: `top` is the swatches' top edge.
std::string legend(const std::vector<Series>& series, int top = 29, int gap = 24) {
    std::ostringstream s;
    int x = kL;
    for (const Series& se : series) {
        s << "<rect x=\"" << x << "\" y=\"" << top << "\" width=\"10\" height=\"10\" fill=\""
          << se.color << "\"/><text x=\"" << x + 13 << "\" y=\"" << top + 9 << "\">"
          << escape(se.name) << "</text>";
        x += gap + 7 * static_cast<int>(se.name.size());
    }
    return s.str();
}

// Bars in groups along the x axis: where each group's k-th bar stands, and the group's label.
struct BarLayout {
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
          << (percent ? fixed(100 * v, 0) + "%" : fixed(v, v < 10 && top < 10 ? 1 : 0))
          << "</text>";
    }
    return s.str();
}

double niceTop(double v) {
    if (!(v > 0)) return 1;
    double p = std::pow(10, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * p >= v) return m * p;
    return 10 * p;
}

}  // namespace

std::string groupedBars(const std::string& title, const std::vector<std::string>& groups,
                        const std::vector<Series>& series, bool percent) {
    double top = 0;
    for (const Series& s : series)
        for (double v : s.values) top = std::max(top, v);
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
    const double dx = n > 1 ? plotW / static_cast<double>(n - 1) : plotW;
    for (const Series& se : series) {
        s << "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" << se.color << "\" points=\"";
        for (size_t i = 0; i < se.values.size(); ++i)
            s << fixed(kL + dx * static_cast<double>(i), 1) << ","
              << fixed(kH - kB - plotH * se.values[i] / top, 1) << " ";
        s << "\"/>";
    }
    size_t every = std::max<size_t>(1, n / 10);
    for (size_t i = 0; i < n; i += every)
        s << "<text x=\"" << fixed(kL + dx * static_cast<double>(i), 1) << "\" y=\"" << kH - kB + 16
          << "\" text-anchor=\"middle\">" << i << "</text>";
    s << "<text x=\"" << kL + plotW / 2 << "\" y=\"" << kH - 14 << "\" text-anchor=\"middle\">"
      << escape(xLabel) << "</text></svg>";
    return s.str();
}

std::string causeBars(const json& f, const std::vector<std::string>& skills) {
    std::ostringstream s;
    std::vector<Series> legendSeries;
    for (const char* c : kCauses) legendSeries.push_back({c, kCauseColors.at(c), {}});
    s << svgOpen("Causes of misses, per step (bars: " +
                 [&] {
                     std::string t;
                     for (size_t i = 0; i < skills.size(); ++i) t += (i ? ", " : "") + skills[i];
                     return t;
                 }() +
                 ")")
      << yAxis(1.0, true);
    s << "<g transform=\"translate(0," << kH - 22 << ")\">" << legend(legendSeries, 0, 20)
      << "</g>";
    const json& steps = f["steps"];
    const double plotH = kH - kT - kB;
    const BarLayout layout(steps.size(), skills.size());
    for (size_t g = 0; g < steps.size(); ++g) {
        for (size_t k = 0; k < skills.size(); ++k) {
            const json& m = steps[g]["skills"][skills[k]]["misses"];
            double total = 0;
            for (const char* c : kCauses) total += m.value(c, 0);
            double y = kH - kB;
            double bx = layout.left(g, k);
            for (const char* c : kCauses) {
                double share = total > 0 ? m.value(c, 0) / total : 0;
                double h = plotH * share;
                y -= h;
                if (h <= 0) continue;
                s << layout.bar(bx, y, h, kCauseColors.at(c),
                                escape(skills[k]) + ", " + c + ": " + fixed(100 * share, 1) + "%");
            }
        }
        s << layout.label(g, steps[g]["name"].get<std::string>());
    }
    s << "</svg>";
    return s.str();
}

std::string scoreHistogram(const json& f, const std::string& skill) {
    const json& sk = f["skills"][skill];
    double top = 0;
    for (double v : sk["scores"]) top = std::max(top, v);
    top = niceTop(std::max(top, 10.0));
    const int bins = 20;
    std::vector<std::string> groups;
    for (int b = 0; b < bins; ++b)
        groups.push_back(b % 5 == 0 ? fixed(top * b / bins, 0) : std::string());
    Series series{skill, sk["color"], std::vector<double>(bins, 0)};
    double n = 0;
    for (double v : sk["scores"]) {
        int b = std::min(bins - 1, static_cast<int>(v / top * bins));
        series.values[static_cast<size_t>(b)] += 1;
        ++n;
    }
    for (double& v : series.values) v = n > 0 ? v / n : 0;
    return groupedBars("Score distribution, " + skill + " (share of runs; bins of " +
                           fixed(top / bins, 0) + " points, median " +
                           fixed(sk["score"]["median"], 1) + ")",
                       groups, {series}, true);
}

std::string plotSheet(const std::vector<std::string>& plots) {
    const int rows = static_cast<int>((plots.size() + 1) / 2);
    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << 2 * kW + 12 << " "
        << rows * (kH + 12) << "\" width=\"" << 2 * kW + 12 << "\" height=\"" << rows * (kH + 12)
        << "\"><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    for (size_t i = 0; i < plots.size(); ++i) {
        const std::string& p = plots[i];
        // The nested plot keeps its own frame, placed by x and y.
        out << "<svg x=\"" << (i % 2) * (kW + 12) << "\" y=\"" << (i / 2) * (kH + 12) << "\""
            << p.substr(4) << "\n";
    }
    out << "</svg>\n";
    return out.str();
}

}  // namespace ringshot::bot::report
