// Checks of the two layouts on the real window.
#pragma once

#include "app/TForm1.h"
#include "window/Layouts.h"

#include <QTest>

#include <climits>

// Every control of a layout table stands where the table puts it, moved by
// `shift` (the design shown centred in a size a window manager imposed).
inline void checkPlacements(TForm1 *f, const QList<TPlacement> &table, QPoint shift = {})
{
    for (const TPlacement &p : table) {
        auto *w = f->findChild<QWidget *>(p.control, Qt::FindDirectChildrenOnly);
        QVERIFY2(w, qPrintable(p.control));
        QVERIFY2(w->x() == p.left + shift.x() && (p.top == INT_MIN || w->y() == p.top + shift.y()),
                 qPrintable(QStringLiteral("%1 at %2,%3, table %4,%5 moved by %6,%7")
                                .arg(p.control).arg(w->x()).arg(w->y()).arg(p.left).arg(p.top)
                                .arg(shift.x()).arg(shift.y())));
    }
}

// Heights of the bottom row's controls as they stand.
inline TBottomRowHeights bottomRow(TForm1 *f)
{
    return {f->Label5->height(), f->Image1->height(), f->Button1->height(), f->Edit1->height(),
            f->Button2->height(), f->Button6->height(), f->Button4->height(), f->Button5->height()};
}
