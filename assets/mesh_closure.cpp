#include "mesh_closure.h"

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

namespace {

// Numbers the distinct positions: equal coordinates, whatever vertex holds them, get one
// number. Empty when a coordinate is not a number, which no ordering can place.
std::vector<uint32_t> pointNumbers(const std::vector<Vector3>& positions) {
    std::map<std::array<float, 3>, uint32_t> numbers;
    std::vector<uint32_t> pointOf;
    pointOf.reserve(positions.size());
    for (const Vector3& p : positions) {
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return {};
        const auto placed = numbers.emplace(std::array<float, 3>{p.x, p.y, p.z},
                                            static_cast<uint32_t>(numbers.size()));
        pointOf.push_back(placed.first->second);
    }
    return pointOf;
}

uint64_t edgeKey(uint32_t from, uint32_t to) { return (static_cast<uint64_t>(from) << 32) | to; }

// The triangle that runs along each directed edge between distinct points, or nothing when
// a triangle collapses or an edge is run along twice the same way.
std::optional<std::unordered_map<uint64_t, uint32_t>> edgeOwners(
    const std::vector<uint32_t>& pointOf, const std::vector<uint16_t>& indices) {
    std::unordered_map<uint64_t, uint32_t> owners;
    owners.reserve(indices.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const uint32_t corner[3] = {pointOf[indices[t]], pointOf[indices[t + 1]],
                                    pointOf[indices[t + 2]]};
        for (int k = 0; k < 3; ++k) {
            const uint32_t from = corner[k], to = corner[(k + 1) % 3];
            if (from == to) return std::nullopt;
            if (!owners.emplace(edgeKey(from, to), static_cast<uint32_t>(t / 3)).second)
                return std::nullopt;
        }
    }
    return owners;
}

// The triangle across each edge: the owner of the edge run the other way. Empty when one
// has none.
std::vector<uint32_t> acrossEdges(const std::vector<uint32_t>& pointOf,
                                  const std::vector<uint16_t>& indices,
                                  const std::unordered_map<uint64_t, uint32_t>& owners) {
    std::vector<uint32_t> across(indices.size() - indices.size() % 3);
    for (size_t t = 0; t < across.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const auto other =
                owners.find(edgeKey(pointOf[indices[t + (k + 1) % 3]], pointOf[indices[t + k]]));
            if (other == owners.end()) return {};
            across[t + k] = other->second;
        }
    return across;
}

// The root of point's group, halving the path on the way.
uint32_t groupOf(std::vector<uint32_t>& parent, uint32_t point) {
    while (parent[point] != point) point = parent[point] = parent[parent[point]];
    return point;
}

// Six times the signed volume of each connected piece, indexed by the piece's root point.
// Positive when its faces wind counter-clockwise seen from outside.
std::unordered_map<uint32_t, double> pieceVolumes(const std::vector<Vector3>& positions,
                                                  const std::vector<uint32_t>& pointOf,
                                                  const std::vector<uint16_t>& indices) {
    std::vector<uint32_t> parent(positions.size());
    for (uint32_t k = 0; k < parent.size(); ++k) parent[k] = k;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        for (int k = 1; k < 3; ++k)
            parent[groupOf(parent, pointOf[indices[t + k]])] = groupOf(parent, pointOf[indices[t]]);
    std::unordered_map<uint32_t, double> volumes;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vector3 &a = positions[indices[t]], &b = positions[indices[t + 1]],
                      &c = positions[indices[t + 2]];
        const double bcX = double(b.y) * c.z - double(b.z) * c.y;
        const double bcY = double(b.z) * c.x - double(b.x) * c.z;
        const double bcZ = double(b.x) * c.y - double(b.y) * c.x;
        volumes[groupOf(parent, pointOf[indices[t]])] += a.x * bcX + a.y * bcY + a.z * bcZ;
    }
    return volumes;
}

}  // namespace

std::vector<uint32_t> neighboursInSolid(const std::vector<Vector3>& positions,
                                        const std::vector<uint16_t>& indices) {
    if (indices.size() < 3) return {};
    const std::vector<uint32_t> pointOf = pointNumbers(positions);
    if (pointOf.empty()) return {};
    const auto owners = edgeOwners(pointOf, indices);
    if (!owners) return {};
    std::vector<uint32_t> across = acrossEdges(pointOf, indices, *owners);
    // Every piece on its own: an inside-out piece shows its back faces to a viewer outside.
    for (const auto& [root, volume] : pieceVolumes(positions, pointOf, indices))
        if (!(volume > 0.0)) return {};
    return across;
}
