#pragma once

#include <windows.h>

#include <optional>
#include <span>
#include <vector>

// How the player's skinned windows stick to each other and to the work area while they are moved
// or resized, and which of them form the group that moves with the main window. Screen
// rectangles only, so the rules are checked without windows.
namespace ovix::player {

inline constexpr int kSnapDistance = 30;

// Edge to edge, or meeting at a corner.
bool AreWindowsAdjacent(const RECT& a, const RECT& b);

// An edge within `distance` of another (but not on it) moves onto it. A moved rectangle keeps its
// size; a resized one only moves the edge.
RECT SnapRect(RECT rect, bool moving, std::span<const RECT> others,
              const std::optional<RECT>& work_area, int distance = kSnapDistance);

// The indexes of the rectangles joined to `start`, itself first, through any chain of adjacent
// ones. Only rectangles marked eligible join.
std::vector<size_t> DockedGroup(size_t start, std::span<const RECT> rects,
                                const std::vector<bool>& eligible);

}  // namespace ovix::player
