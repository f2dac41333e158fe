#pragma once
// What the fuzz targets share: a reader that cuts the fuzzer's bytes into the records a
// target plays, and a check that stops the run the way a crash would, so that libFuzzer
// (or the regression driver) reports the input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace sc::fuzz {

/// A broken invariant: says which, then aborts (libFuzzer saves the input as a crash).
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}
inline void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

/// Reads the input front to back; past its end every read gives zeros and empty spans.
class Input {
public:
    Input(const uint8_t* data, size_t size) : bytes_(data, size) {}
    bool empty() const { return at_ >= bytes_.size(); }
    uint8_t Byte() { return empty() ? 0 : bytes_[at_++]; }
    /// A little-endian 16-bit length, then at most that many bytes (fewer at the end).
    std::span<const uint8_t> Chunk() {
        const size_t n = Byte() | (size_t(Byte()) << 8);
        return Take(n);
    }
    std::span<const uint8_t> Take(size_t n) {
        n = std::min(n, bytes_.size() - std::min(at_, bytes_.size()));
        auto out = bytes_.subspan(std::min(at_, bytes_.size()), n);
        at_ += n;
        return out;
    }
    std::span<const uint8_t> Rest() { return Take(bytes_.size()); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

}  // namespace sc::fuzz
