#pragma once

#include <QtGlobal>

// The event and guest searches ask for one page of this many items
// ("perPage"). An answer that fills the page may have left some out, whatever
// its paging says.
inline constexpr qint64 kSearchPageSize = 9999;
