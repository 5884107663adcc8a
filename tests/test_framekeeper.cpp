// The window's dealings with the window manager, as sequences of events and
// the actions each one calls for.
#include "window/FrameKeeper.h"

#include <QTest>

namespace {
using A = TFrameKeeper::TAction;
using Actions = TFrameKeeper::TActions;

// One row is a list of these. `kind` picks the keeper method that `sequences` calls, and that
// decides which of the other fields are read; the rest keep their defaults. The functions below
// build the steps, so that a row names only what matters to its event.
struct Step {
    enum Kind { FullScreenApplied, WindowApplied, Reported, TimedOut, Given, Checked } kind;
    Qt::WindowStates state = Qt::WindowNoState; // Reported, TimedOut, Given
    QSize size;                                 // Given, Checked
    bool managerAnswers = true;                 // the Applied events; Given, Checked: the pointer held
    Actions expected;
};
using Steps = QList<Step>;

// With `manager` false the layout was applied where no window manager will report back: the rows
// then expect StopWait in place of StartWait.
Step fullScreen(Actions a, bool manager = true)
{
    // The values go in by position, so a field moved or inserted in Step must be followed in all
    // of these functions.
    return {Step::FullScreenApplied, {}, {}, manager, a};
}
Step window(Actions a, bool manager = true)
{
    return {Step::WindowApplied, {}, {}, manager, a};
}
Step reported(Qt::WindowStates s, Actions a)
{
    return {Step::Reported, s, {}, true, a};
}
Step timedOut(Qt::WindowStates s, Actions a)
{
    return {Step::TimedOut, s, {}, true, a};
}
// The size comes first here, unlike in Step, so that most rows can leave out the state and mean a
// normal window. `held` travels in `managerAnswers`, whose own default is true; going through this
// function keeps a plain size from counting as held.
Step given(QSize size, Actions a, Qt::WindowStates s = Qt::WindowNoState, bool held = false)
{
    return {Step::Given, s, size, held, a};
}
// `held`: a pointer button is down as the server is read.
Step checked(QSize size, Actions a, bool held = false)
{
    return {Step::Checked, {}, size, held, a};
}

// No default case, so a compiler that checks switches over enums can point out an action added
// without a name here.
const char *name(A a)
{
    switch (a) {
    case A::PostFullScreenLayout: return "PostFullScreenLayout";
    case A::PostWindowLayout: return "PostWindowLayout";
    case A::StartWait: return "StartWait";
    case A::StopWait: return "StopWait";
    case A::Settle: return "Settle";
    case A::AskDesignedSize: return "AskDesignedSize";
    case A::KeepGivenSize: return "KeepGivenSize";
    case A::ShowDesign: return "ShowDesign";
    }
    return "?";
}

// For failure messages; an empty list reads "{}", which is how "nothing to do" shows up.
QString text(const Actions &actions)
{
    QStringList names;
    for (A a : actions)
        names << QString::fromLatin1(name(a));
    return QLatin1Char('{') + names.join(QStringLiteral(", ")) + QLatin1Char('}');
}

const QSize Designed = DesignedClientSize;
// Both differ from the designed size, so either one, given to a normal window, starts an ask.
const QSize Dragged{1200, 700};
const QSize Cell{1920, 1058}; // a tiling manager's
constexpr Qt::WindowStates Normal = Qt::WindowNoState;
constexpr Qt::WindowStates Maximized = Qt::WindowMaximized;
constexpr Qt::WindowStates Full = Qt::WindowFullScreen;
} // namespace

// These stand at global scope, after the unnamed namespace is closed, as the macro demands; the
// test table carries its columns as meta-types.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(TFrameKeeper::TSize)
Q_DECLARE_METATYPE(TFrameKeeper::TAwaited)

class FrameKeeperTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sequences_data()
    {
        // The names must match the QFETCH lines in `sequences`, and each row streams its values in
        // this order. `size` and `awaited` are the keeper's state after the last step.
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<TFrameKeeper::TSize>("size");
        QTest::addColumn<TFrameKeeper::TAwaited>("awaited");
        using S = TFrameKeeper::TSize;
        using W = TFrameKeeper::TAwaited;
        const Actions ask{A::AskDesignedSize}, keep{A::KeepGivenSize}, design{A::ShowDesign};

        QTest::newRow("a dragged frame, granted")
            << Steps{given(Dragged, ask), checked(Designed, design)} << S::Designed << W::Nothing;
        // Each size of a live drag is taken back, however many come before
        // the server is read.
        QTest::newRow("a drag burst")
            << Steps{given({1100, 600}, ask), given({1150, 650}, ask), given({1200, 700}, ask),
                     given({1250, 750}, ask), checked(Designed, design)}
            << S::Designed << W::Nothing;
        // Here the grant arrives as a given size, with no read of the server; it ends the ask just
        // as a checked one does.
        QTest::newRow("a burst whose grant comes between its sizes")
            << Steps{given({1100, 600}, ask), given(Designed, design), given({1150, 650}, ask),
                     given(Designed, design)}
            << S::Designed << W::Nothing;
        // A granted ask leaves no memory of the size: 1200x700 is asked about all three times.
        // Without the grant between, a repeat of the same size means a refusal, as in the tiling
        // rows below.
        QTest::newRow("a second drag to the same size")
            << Steps{given(Dragged, ask), checked(Designed, design), given(Dragged, ask), checked(Designed, design),
                     given(Dragged, ask)}
            << S::Asked << W::Nothing;
        // The read finds 1300x800 where 1200x700 was asked about: the frame has moved on, so this
        // is no refusal and calls for nothing. The new size then gets its own ask.
        QTest::newRow("a drag still under way when the server is read")
            << Steps{given(Dragged, ask), checked({1300, 800}, {}), given({1300, 800}, ask),
                     checked(Designed, design)}
            << S::Designed << W::Nothing;
        // While the learner holds the frame the manager turns asks down.
        QTest::newRow("a frame held while the server is read")
            << Steps{given(Dragged, ask), checked(Dragged, ask, true), given(Dragged, ask, Normal, true),
                     checked(Dragged, ask, true), checked(Designed, design)}
            << S::Designed << W::Nothing;
        // The same size read twice gives two answers: while held, ask again; once let go, keep it.
        QTest::newRow("a refusal after the frame is let go")
            << Steps{given(Cell, ask), checked(Cell, ask, true), checked(Cell, keep)} << S::Imposed << W::Nothing;
        // i3 answers the ask with its own size again, or not at all.
        QTest::newRow("a tiling manager refuses aloud")
            << Steps{given(Cell, ask), given(Cell, keep), given({1920, 1000}, keep), checked(Designed, {})}
            << S::Imposed << W::Nothing;
        // The read of the server stands in for the missing answer: still 1920x1058 after the ask,
        // so the size is kept.
        QTest::newRow("a tiling manager refuses without a word")
            << Steps{given(Cell, ask), checked(Cell, keep), given(Cell, keep)} << S::Imposed << W::Nothing;
        // An imposed size is not final. Once the designed size is given, the next foreign one is
        // asked about again, so the row ends in Asked, not Imposed.
        QTest::newRow("a tiling manager that later gives the designed size")
            << Steps{given(Cell, ask), checked(Cell, keep), given(Designed, design), given(Cell, ask)}
            << S::Asked << W::Nothing;

        // Each layout starts a wait that the matching report ends; only the way back to the window
        // also settles.
        QTest::newRow("the button's round trip")
            << Steps{fullScreen({A::StartWait}), reported(Full, {A::StopWait}), window({A::StartWait}),
                     reported(Normal, {A::StopWait, A::Settle})}
            << S::Designed << W::Nothing;
        // openbox, from maximized to full screen, reports normal on its way.
        QTest::newRow("the title bar's maximize")
            << Steps{reported(Maximized, {A::PostFullScreenLayout}), fullScreen({A::StartWait}),
                     reported(Maximized, {}), reported(Normal, {}), reported(Full, {A::StopWait}),
                     reported(Normal, {A::PostWindowLayout}), window({A::StopWait, A::Settle}, false)}
            << S::Designed << W::Nothing;
        // The late Full report is stale and must not bring full screen back. The drag at the end
        // shows that sizes are watched again after the time-out.
        QTest::newRow("a restore never reported")
            << Steps{fullScreen({A::StartWait}), reported(Full, {A::StopWait}), window({A::StartWait}),
                     reported(Full, {}), timedOut(Normal, {A::Settle}), given(Dragged, ask)}
            << S::Asked << W::Nothing;
        QTest::newRow("a restore whose wait ends minimized")
            << Steps{fullScreen({A::StartWait}), window({A::StartWait}), timedOut(Qt::WindowMinimized, {A::Settle})}
            << S::Designed << W::Nothing;
        // The Maximized report is passed over while the restore is awaited; the state at the
        // time-out decides. No report follows the last layout, hence the wait for FullScreen at
        // the end.
        QTest::newRow("a maximize during a restore")
            << Steps{fullScreen({A::StartWait}), reported(Full, {A::StopWait}), window({A::StartWait}),
                     reported(Maximized, {}), timedOut(Maximized, {A::PostFullScreenLayout}),
                     fullScreen({A::StartWait})}
            << S::Designed << W::FullScreen;
        // The time-out finds a normal window, so the full-screen layout is given up for the window
        // one.
        QTest::newRow("full screen never granted")
            << Steps{fullScreen({A::StartWait}), timedOut(Normal, {A::PostWindowLayout})} << S::Designed
            << W::Nothing;
        QTest::newRow("without a manager")
            << Steps{fullScreen({A::StopWait}, false), reported(Full, {}), window({A::StopWait, A::Settle}, false)}
            << S::Designed << W::Nothing;
        // Sizes while full screen, on the way back or of another state are
        // not a dragged frame.
        QTest::newRow("sizes that are not a drag")
            << Steps{given(Dragged, {}, Maximized), given(Dragged, {}, Qt::WindowMinimized),
                     fullScreen({A::StartWait}), given({1920, 1080}, {}, Full), reported(Full, {A::StopWait}),
                     given({1920, 1080}, {}, Full), checked(Dragged, {}), window({A::StartWait}),
                     given(Dragged, {}), reported(Normal, {A::StopWait, A::Settle})}
            << S::Designed << W::Nothing;
        // 1920x1058 was imposed before the round trip; afterwards it is asked about afresh instead
        // of kept.
        QTest::newRow("a layout change forgets an imposed size")
            << Steps{given(Cell, ask), given(Cell, keep), fullScreen({A::StopWait}, false),
                     window({A::StopWait, A::Settle}, false), given(Cell, ask)}
            << S::Asked << W::Nothing;
    }

    // Runs once per row with a new keeper, so no row depends on another. Time-outs are plain
    // calls, so nothing here waits on a clock.
    void sequences()
    {
        QFETCH(Steps, steps);
        QFETCH(TFrameKeeper::TSize, size);
        QFETCH(TFrameKeeper::TAwaited, awaited);
        TFrameKeeper k;
        for (int i = 0; i < steps.size(); ++i) {
            const Step &s = steps[i];
            Actions got;
            switch (s.kind) {
            case Step::FullScreenApplied: got = k.fullScreenLayoutApplied(s.managerAnswers); break;
            case Step::WindowApplied: got = k.windowLayoutApplied(s.managerAnswers); break;
            case Step::Reported: got = k.stateReported(s.state); break;
            case Step::TimedOut: got = k.waitTimedOut(s.state); break;
            // `managerAnswers` is handed on as the pointer-held flag here and in the next case.
            case Step::Given: got = k.sizeGiven(s.size, s.state, s.managerAnswers); break;
            case Step::Checked: got = k.sizeChecked(s.size, s.managerAnswers); break;
            }
            // The first wrong step ends the row, since later ones would build on a state already
            // off. Steps are counted from 1 in the message.
            QVERIFY2(got == s.expected, qPrintable(QStringLiteral("step %1: %2, expected %3")
                                                       .arg(i + 1)
                                                       .arg(text(got), text(s.expected))));
        }
        QCOMPARE(k.size(), size);
        QCOMPARE(k.awaited(), awaited);
    }
};

// No window is made, so the test needs no display.
QTEST_GUILESS_MAIN(FrameKeeperTest)
#include "test_framekeeper.moc"
