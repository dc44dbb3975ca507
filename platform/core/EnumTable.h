#pragma once

#include <array>
#include <cstddef>

// Whether a table indexed by an enum holds its rows in the enum's order: row i's key is the
// enum's value i. Tables looked up by index check this in a static_assert, so a row missing or
// out of place stops the build instead of answering another row.
template <class Row, std::size_t N, class Enum>
constexpr bool rowsInEnumOrder(const std::array<Row, N> &rows, Enum Row::*key)
{
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].*key != Enum(i))
            return false;
    return true;
}
