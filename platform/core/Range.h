#pragma once
// Bounds on a number, for data files and reflected fields alike.
#include <limits>
#include <string>

namespace sc {

/// Inclusive bounds on a number (each component of a vector); `above` makes the lower
/// bound exclusive ("must be above 0").
struct Range {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool above = false;

    static Range AtLeast(double v) { return {v, std::numeric_limits<double>::infinity(), false}; }
    static Range Above(double v) { return {v, std::numeric_limits<double>::infinity(), true}; }
    bool Contains(double v) const { return (above ? v > min : v >= min) && v <= max; }
    /// "in [0, 2]", "at least 0", "above 0", "at most 5", "" for no bounds.
    std::string Describe() const;
};

}  // namespace sc
