#pragma once

#include <Qt>

// The item data role under which the dialogs' lists keep the id of what a row shows.
inline constexpr int kIdRole = Qt::UserRole;
