#include "tools/dial/dial_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace transpona::dial {

namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 normalized(Vec3 v) {
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Geometry in pixels; the knob's centre is the frame's centre.
constexpr double kCentre = kFrameSize / 2.0;
constexpr double kOuter = 27.0;  // knob edge, half a pixel in from the frame
constexpr double kFace = 21.5;   // where the rim meets the face
constexpr double kBulbAt = 9.0, kBulbRadius = 3.4;  // the teardrop's round end
constexpr double kTipAt = 18.6, kTipRadius = 0.8;   // and its point, toward the rim
constexpr double kEmbossWidth = 1.5;               // the pointer's rise, in pixels

// Samples per pixel along each axis.
constexpr int kSub = 6;

// Lit from the upper left; y grows downward, z toward the viewer.
const Vec3 kLight = normalized({-0.45, -0.6, 0.66});
const Vec3 kHalf = normalized({kLight.x, kLight.y, kLight.z + 1});

constexpr Vec3 kGold{0.86, 0.67, 0.31};
constexpr Vec3 kRimGold{0.56, 0.40, 0.16};
constexpr Vec3 kPointerGold{0.98, 0.88, 0.62};

// Signed distance to the teardrop: a disc at kBulbAt joined by tangents to
// a small disc at kTipAt. u runs along the pointer, v across it.
double teardropDistance(double u, double v) {
    const double h = kTipAt - kBulbAt;
    const double b = (kBulbRadius - kTipRadius) / h;
    const double a = std::sqrt(1 - b * b);
    const double x = std::abs(v), y = u - kBulbAt;
    const double k = -b * x + a * y;
    if (k < 0) return std::hypot(x, y) - kBulbRadius;
    if (k > a * h) return std::hypot(x, y - h) - kTipRadius;
    return a * x + b * y - kBulbRadius;
}

struct Pointer {
    double ax, ay;  // unit vector along the pointer, in image axes

    // The raised height of the pointer at (dx, dy) from the centre, 0..1.
    double height(double dx, double dy) const {
        const double u = dx * ax + dy * ay;
        const double v = -dx * ay + dy * ax;
        return smoothstep(0, kEmbossWidth, -teardropDistance(u, v));
    }
};

Vec3 shade(Vec3 base, Vec3 normal, double gloss) {
    const double diffuse = std::max(0.0, dot(normal, kLight));
    const double specular = std::pow(std::max(0.0, dot(normal, kHalf)), 28) * gloss;
    const double light = 0.28 + 0.86 * diffuse;
    return {base.x * light + specular, base.y * light + specular * 0.95, base.z * light + specular * 0.8};
}

// The colour at a point inside the knob, (dx, dy) from its centre.
Vec3 knobColour(const Pointer& pointer, double dx, double dy) {
    const double r = std::hypot(dx, dy);
    const double ux = r > 0 ? dx / r : 0, uy = r > 0 ? dy / r : 0;

    if (r >= kFace) {
        // The rim: a rounded ring whose slope turns from outward to inward.
        const double t = (r - kFace) / (kOuter - kFace);
        const double slope = 1.1 * std::cos(std::numbers::pi * t);
        Vec3 c = shade(kRimGold, normalized({-slope * ux, -slope * uy, 1}), 0.35);
        const double edge = 1 - 0.45 * smoothstep(kOuter - 1.2, kOuter, r);
        return {c.x * edge, c.y * edge, c.z * edge};
    }

    // The face: a shallow dome with the pointer raised on it.
    const double dome = 0.3 * r / kFace;
    const double e = 0.05;
    const double h = pointer.height(dx, dy);
    const double hx = (pointer.height(dx + e, dy) - pointer.height(dx - e, dy)) / (2 * e);
    const double hy = (pointer.height(dx, dy + e) - pointer.height(dx, dy - e)) / (2 * e);
    constexpr double kRelief = 1.6;
    const Vec3 normal = normalized({dome * ux - kRelief * hx, dome * uy - kRelief * hy, 1});
    const Vec3 base{kGold.x + (kPointerGold.x - kGold.x) * h, kGold.y + (kPointerGold.y - kGold.y) * h,
                    kGold.z + (kPointerGold.z - kGold.z) * h};
    Vec3 c = shade(base, normal, 0.55);
    const double groove = 1 - 0.55 * std::exp(-std::pow((r - kFace) / 0.7, 2));
    return {c.x * groove, c.y * groove, c.z * groove};
}

uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

void renderFrame(int frame, std::vector<uint8_t>& strip) {
    const double angle = pointerDegrees(frame) * std::numbers::pi / 180;
    const Pointer pointer{std::sin(angle), -std::cos(angle)};
    for (int py = 0; py < kFrameSize; ++py) {
        for (int px = 0; px < kFrameSize; ++px) {
            double r = 0, g = 0, b = 0;
            int covered = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const double dx = px + (sx + 0.5) / kSub - kCentre;
                    const double dy = py + (sy + 0.5) / kSub - kCentre;
                    if (dx * dx + dy * dy > kOuter * kOuter) continue;
                    const Vec3 c = knobColour(pointer, dx, dy);
                    r += c.x, g += c.y, b += c.z;
                    ++covered;
                }
            }
            uint8_t* out = &strip[(size_t(py) * kStripWidth + size_t(frame) * kFrameSize + px) * 4];
            if (covered == 0) continue;  // stays 0, 0, 0, 0
            out[0] = toByte(r / covered);
            out[1] = toByte(g / covered);
            out[2] = toByte(b / covered);
            out[3] = toByte(double(covered) / (kSub * kSub));
        }
    }
}

}  // namespace

double pointerDegrees(int frame) { return 225 + frame * 4.21875; }

std::vector<uint8_t> renderStrip() {
    std::vector<uint8_t> strip(size_t(kStripWidth) * kFrameSize * 4, 0);
    for (int f = 0; f < kFrames; ++f) renderFrame(f, strip);
    return strip;
}

}  // namespace transpona::dial
