/*
 * Searches for a layout by keeping, for each cell, the set of tile variants still possible there
 * and shrinking these sets until one variant is left. The constructor expands tiles into turned
 * variants and tabulates which may touch, then Reset applies the per-cell limits. Step draws a
 * variant for one cell, and Propagate carries the consequences outward through Restrict, which is
 * where an emptied cell raises failed_. After a failure Step does nothing until Restart,
 * optionally preceded by AcceptHole.
 */
#include "platform/tiles/TileSolver.h"

#include <algorithm>

namespace sc {

namespace {

// Same order as TileFace, because one direction number indexes both this table and a tile's faces.
// Opposite directions sit in pairs (0/1, 2/3, 4/5), which lets Opposite flip just the lowest bit.
constexpr int kOffsets[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
int Opposite(int dir) { return dir ^ 1; }

bool Match(const std::string& a, const std::string& b) { return a == "*" || b == "*" || a == b; }

// One quarter turn about +y (+z goes to +x, +x to -z): the face now looking along a
// direction is the one that looked along the direction a quarter turn back.
std::array<std::string, 6> Turn(const std::array<std::string, 6>& f) {
    using F = TileFace;
    auto at = [&](F face) { return f[size_t(face)]; };
    // Top and bottom keep their labels. In face order, {a, b, c, d, e, f} becomes {e, f, c, d, b,
    // a}.
    std::array<std::string, 6> out = f;
    out[size_t(F::PosX)] = at(F::PosZ);
    out[size_t(F::NegZ)] = at(F::PosX);
    out[size_t(F::NegX)] = at(F::NegZ);
    out[size_t(F::PosZ)] = at(F::NegX);
    return out;
}

}  // namespace

TileSolver::TileSolver(const std::vector<TileDef>& tiles, GridSize size, const std::optional<TileDef>& skyBox,
                       const std::vector<std::string>& below, uint64_t seed)
    : tiles_(tiles), size_(size), sky_(skyBox), below_(below), random_(seed) {
    size_.x = std::max(0, size_.x);
    size_.y = std::max(0, size_.y);
    size_.z = std::max(0, size_.z);
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const TileDef& t = tiles_[i];
        // Written as a negated test so that a NaN weight is skipped too.
        if (!(t.weight > 0)) continue;
        int turns = t.rotatable ? 4 : 1;
        std::array<std::string, 6> faces = t.faces;
        for (int k = 0; k < turns; ++k) {
            // The weight is split over the turns: a rotatable tile of weight 1 gives four variants
            // of 0.25, so it is drawn no more often than a fixed tile of weight 1.
            variants_.push_back({static_cast<int>(i), k, faces, t.weight / float(turns)});
            faces = Turn(faces);
        }
    }
    const size_t v = variants_.size();
    for (int d = 0; d < 6; ++d) {
        compat_[size_t(d)].assign(v * v, 0);
        for (size_t a = 0; a < v; ++a)
            for (size_t b = 0; b < v; ++b)
                compat_[size_t(d)][a * v + b] =
                    Match(variants_[a].faces[size_t(d)], variants_[b].faces[size_t(Opposite(d))]);
    }
    holes_.assign(size_t(size_.cells()), 0);
    // Reset reads below_ by cell index, so a list of another length is dropped and onlyOn then has
    // no effect.
    if (below_.size() != size_t(size_.cells())) below_.clear();
    Reset();
}

CellIndex TileSolver::Cell(int i) const {
    // The inverse of Index. In a grid of x 4, y 2, z 3, cell 17 gives x = 17 % 4 = 1, z = 4 % 3 =
    // 1 and y = 17 / 12 = 1; back again, (1 * 3 + 1) * 4 + 1 = 17.
    CellIndex c;
    c.x = i % size_.x;
    c.z = (i / size_.x) % size_.z;
    c.y = i / (size_.x * size_.z);
    return c;
}

bool TileSolver::Neighbour(int cell, int dir, int& out) const {
    CellIndex c = Cell(cell);
    CellIndex n{c.x + kOffsets[dir][0], c.y + kOffsets[dir][1], c.z + kOffsets[dir][2]};
    if (n.x < 0 || n.y < 0 || n.z < 0 || n.x >= size_.x || n.y >= size_.y || n.z >= size_.z) return false;
    out = Index(n);
    return true;
}

int TileSolver::VariantAt(CellIndex c) const {
    if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= size_.x || c.y >= size_.y || c.z >= size_.z) return -1;
    int v = chosen_[size_t(Index(c))];
    return v >= 0 ? v : -1;
}

void TileSolver::Reset() {
    const int cells = size_.cells();
    const size_t v = variants_.size();
    domain_.assign(size_t(cells) * v, 1);
    count_.assign(size_t(cells), int(v));
    chosen_.assign(size_t(cells), -1);
    settled_ = 0;
    failed_ = false;

    std::vector<uint8_t> allowed(v);
    std::vector<int> stack;
    for (int i = 0; i < cells; ++i) {
        // Accepted holes count as settled from the start, so Step passes over them and done() can
        // still be reached.
        if (holes_[size_t(i)]) {
            std::fill_n(domain_.begin() + std::ptrdiff_t(size_t(i) * v), v, 0);
            count_[size_t(i)] = 0;
            chosen_[size_t(i)] = -2;
            ++settled_;
            continue;
        }
        std::fill(allowed.begin(), allowed.end(), 1);
        if (!below_.empty()) {
            for (size_t a = 0; a < v; ++a) {
                const auto& only = tiles_[size_t(variants_[a].tile)].onlyOn;
                if (!only.empty() && std::find(only.begin(), only.end(), below_[size_t(i)]) == only.end())
                    allowed[a] = 0;
            }
        }
        if (sky_) {
            for (int d = 0; d < 6; ++d) {
                int n;
                // Only faces on the border meet the surrounding tile: at x = 0, a variant's -x
                // face is matched against the sky's +x face.
                if (Neighbour(i, d, n)) continue;
                for (size_t a = 0; a < v; ++a)
                    if (!Match(variants_[a].faces[size_t(d)], sky_->faces[size_t(Opposite(d))])) allowed[a] = 0;
            }
        }
        Restrict(i, allowed);
        // Every cell that is not a hole is queued, since even without sky or onlyOn limits some
        // variants may have no possible partner.
        stack.push_back(i);
    }
    if (!failed_) Propagate(std::move(stack));
}

bool TileSolver::Restrict(int cell, const std::vector<uint8_t>& allowed) {
    const size_t v = variants_.size();
    uint8_t* dom = &domain_[size_t(cell) * v];
    bool changed = false;
    for (size_t a = 0; a < v; ++a) {
        if (dom[a] && !allowed[a]) {
            dom[a] = 0;
            --count_[size_t(cell)];
            changed = true;
        }
    }
    // Holes have a count of 0 by design and are no failure. The first cell to run out is kept as
    // failedCell_, even if others follow.
    if (count_[size_t(cell)] == 0 && chosen_[size_t(cell)] != -2 && !failed_) {
        failed_ = true;
        failedCell_ = Cell(cell);
    }
    return changed;
}

bool TileSolver::Propagate(std::vector<int> stack) {
    const size_t v = variants_.size();
    std::vector<uint8_t> allowed(v);
    while (!stack.empty() && !failed_) {
        int c = stack.back();
        stack.pop_back();
        if (chosen_[size_t(c)] == -2) continue;  // holes constrain nothing
        const uint8_t* dom = &domain_[size_t(c) * v];
        for (int d = 0; d < 6; ++d) {
            int n;
            if (!Neighbour(c, d, n) || chosen_[size_t(n)] == -2) continue;
            std::fill(allowed.begin(), allowed.end(), 0);
            const auto& comp = compat_[size_t(d)];
            for (size_t a = 0; a < v; ++a) {
                if (!dom[a]) continue;
                // Collects what at least one remaining variant of this cell tolerates in direction
                // d; the neighbour loses the rest.
                for (size_t b = 0; b < v; ++b) allowed[b] |= comp[a * v + b];
            }
            // A neighbour is queued again only if it lost a choice. Choices are never added back
            // here, so the loop ends.
            if (Restrict(n, allowed)) stack.push_back(n);
            if (failed_) return false;
        }
    }
    return !failed_;
}

std::optional<PlacedTile> TileSolver::Step() {
    if (failed_ || settled_ >= size_.cells()) return std::nullopt;
    int best = -1;
    for (int i = 0; i < size_.cells(); ++i) {
        if (chosen_[size_t(i)] != -1) continue;
        // The strict comparison keeps the lowest index on ties.
        if (best < 0 || count_[size_t(i)] < count_[size_t(best)]) best = i;
        if (count_[size_t(best)] == 0) break;
    }
    if (best < 0) return std::nullopt;
    // Drawing from an empty cell would leave pick at -1 and index out of range below.
    if (count_[size_t(best)] == 0) {
        failed_ = true;
        failedCell_ = Cell(best);
        return std::nullopt;
    }
    const size_t v = variants_.size();
    uint8_t* dom = &domain_[size_t(best) * v];
    float total = 0;
    for (size_t a = 0; a < v; ++a)
        if (dom[a]) total += variants_[a].weight;
    float r = random_.value() * total;
    int pick = -1;
    for (size_t a = 0; a < v; ++a) {
        if (!dom[a]) continue;
        // Set before the subtraction, so if rounding leaves r just above 0 the last possible
        // variant is taken. With weights 1 and 3 and a draw of 0.5, r goes 2, 1, -1 and the second
        // variant wins.
        pick = int(a);
        r -= variants_[a].weight;
        if (r <= 0) break;
    }
    std::vector<uint8_t> only(v, 0);
    only[size_t(pick)] = 1;
    Restrict(best, only);
    chosen_[size_t(best)] = pick;
    ++settled_;
    // The result is ignored because failed_ carries it; the cell is returned even when this fails,
    // so callers must check failed() as well.
    Propagate({best});
    return PlacedTile{Cell(best), pick};
}

// The generator of random numbers is not reseeded, as the same draws would lead to the same
// failure.
void TileSolver::Restart() { Reset(); }

void TileSolver::AcceptHole() {
    if (!failed_) return;
    int i = Index(failedCell_);
    holes_[size_t(i)] = 1;
    // Propagation can empty a cell that was already settled, and that one has been counted before.
    if (chosen_[size_t(i)] == -1) ++settled_;
    chosen_[size_t(i)] = -2;
    std::fill_n(domain_.begin() + std::ptrdiff_t(size_t(i) * variants_.size()), variants_.size(), 0);
    count_[size_t(i)] = 0;
    failed_ = false;
}

}  // namespace sc
