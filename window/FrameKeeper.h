// The window's dealings with the window manager: which layout is applied,
// the state asked of the manager and not yet granted, and the fixed size of
// the window layout. Events come in (a layout applied, a state reported, a
// size given, the server's size checked, a wait given up); each answers with
// the actions the window is to take, in order.
#pragma once

#include <QList>
#include <QSize>
#include <Qt>

class TFrameKeeper {
public:
    enum class TLayout { Window, FullScreen };
    // The state asked of the manager and not yet reported.
    enum class TAwaited { Nothing, FullScreen, Normal };
    // The window layout's size: as designed; asked for again after the
    // manager gave another (the server not yet read back); or imposed by a
    // manager that refused the designed one, the design centred in it.
    enum class TSize { Designed, Asked, Imposed };

    enum class TAction {
        PostFullScreenLayout, // a maximize came from the manager: apply the full-screen layout
        PostWindowLayout,     // a restore came from the manager: apply the window layout
        StartWait,            // give the manager a while to report the asked state
        StopWait,
        Settle,          // the window is back: designed minimum, and its place where nobody else puts it
        AskDesignedSize, // ask for the designed size, and read the server's size back a little later
        KeepGivenSize,   // take the size the manager imposes and centre the design in it
        ShowDesign,      // the designed size stands: the design at its places
    };
    using TActions = QList<TAction>;

    // The full-screen layout was applied; `managerAnswers`: a manager will
    // report the full-screen state.
    TActions fullScreenLayoutApplied(bool managerAnswers);
    // The window layout was applied; `managerAnswers`: the window was full
    // screen or maximized, and a manager will report it normal.
    TActions windowLayoutApplied(bool managerAnswers);
    // The manager reported the window's state.
    TActions stateReported(Qt::WindowStates state);
    // No report came in time; `state` is the window's state now.
    TActions waitTimedOut(Qt::WindowStates state);
    // The manager gave the window a size (a dragged frame, a tiling manager's
    // cell); `state` is the window's state. `pointerHeld` here and below: a
    // pointer button is down, or was at the last ask (the learner dragging
    // the frame; a manager turns asks down meanwhile, and its sizes are not
    // answers to them).
    TActions sizeGiven(QSize size, Qt::WindowStates state, bool pointerHeld = false);
    // The server's size of the client area, read a while after the designed
    // size was asked for.
    TActions sizeChecked(QSize server, bool pointerHeld = false);

    TLayout layout() const { return m_layout; }
    TAwaited awaited() const { return m_awaited; }
    TSize size() const { return m_size; }
    // Whether the window stands in the window layout at rest, nothing asked.
    bool windowAtRest() const { return m_layout == TLayout::Window && m_awaited == TAwaited::Nothing; }

private:
    TLayout m_layout = TLayout::Window;
    TAwaited m_awaited = TAwaited::Nothing;
    TSize m_size = TSize::Designed;
    // The size that led to the pending ask: given again, it is the manager's
    // answer to the ask, a refusal.
    QSize m_askedOver;
};

inline constexpr QSize DesignedClientSize{961, 520};
