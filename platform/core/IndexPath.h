#pragma once

// Qt's moc, which reads the widget headers that include this one, cannot parse <compare>.
#ifndef Q_MOC_RUN
#include <compare>
#endif

// A row of a table: its section and its row within the section. Invalid when either is < 0.
// A plain value, so that models and sessions name rows without a widget header.
struct IndexPath {
    int section = -1;
    int row = -1;

    bool isValid() const { return section >= 0 && row >= 0; }
    friend bool operator==(const IndexPath &, const IndexPath &) = default;
    friend auto operator<=>(const IndexPath &, const IndexPath &) = default;
};
