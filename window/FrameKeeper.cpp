#include "window/FrameKeeper.h"

namespace {
bool full(Qt::WindowStates state)
{
    return state & (Qt::WindowMaximized | Qt::WindowFullScreen);
}
bool normal(Qt::WindowStates state)
{
    return !(state & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}
} // namespace

using TActions = TFrameKeeper::TActions;
using TAction = TFrameKeeper::TAction;

TActions TFrameKeeper::fullScreenLayoutApplied(bool managerAnswers)
{
    m_layout = TLayout::FullScreen;
    m_size = TSize::Designed;
    if (managerAnswers) {
        m_awaited = TAwaited::FullScreen;
        return {TAction::StartWait};
    }
    m_awaited = TAwaited::Nothing;
    return {TAction::StopWait};
}

TActions TFrameKeeper::windowLayoutApplied(bool managerAnswers)
{
    m_layout = TLayout::Window;
    if (managerAnswers) {
        m_awaited = TAwaited::Normal;
        return {TAction::StartWait};
    }
    m_awaited = TAwaited::Nothing;
    m_size = TSize::Designed;
    return {TAction::StopWait, TAction::Settle};
}

// A manager answers a state the program asks for with notices of the
// window's state, and on its way there it may report others: from maximized
// to full screen, openbox reports the window as normal in between. Until the
// asked state is reported the notices are not commands.
TActions TFrameKeeper::stateReported(Qt::WindowStates state)
{
    switch (m_awaited) {
    case TAwaited::FullScreen:
        if (!(state & Qt::WindowFullScreen))
            return {};
        m_awaited = TAwaited::Nothing;
        return {TAction::StopWait};
    case TAwaited::Normal:
        if (!normal(state))
            return {};
        m_awaited = TAwaited::Nothing;
        m_size = TSize::Designed;
        return {TAction::StopWait, TAction::Settle};
    case TAwaited::Nothing:
        break;
    }
    // Maximize or restore from the title bar or the window menu: the
    // platform has done its part; the matching layout follows.
    if (full(state) && m_layout == TLayout::Window)
        return {TAction::PostFullScreenLayout};
    if (normal(state) && m_layout == TLayout::FullScreen)
        return {TAction::PostWindowLayout};
    return {};
}

// A manager that never reports is given up on: the window is settled as at
// the report, unless it is full screen or maximized by now, which then leads
// to the full-screen layout as a report of it would.
TActions TFrameKeeper::waitTimedOut(Qt::WindowStates state)
{
    const TAwaited was = m_awaited;
    m_awaited = TAwaited::Nothing;
    if (was == TAwaited::Normal && !full(state)) {
        m_size = TSize::Designed;
        return {TAction::Settle};
    }
    return stateReported(state);
}

// In the window layout the frame is fixed: every size the manager gives (a
// dragged frame, each size of a drag) is taken back. A manager that refuses
// the designed size (a tiling one) answers the ask with the size it gave
// again, or says nothing and keeps it, as the server read back shows; then
// its size stands and the design is centred in it, and asking again would
// only start a fight.
TActions TFrameKeeper::sizeGiven(QSize size, Qt::WindowStates state, bool pointerHeld)
{
    if (!windowAtRest() || !normal(state))
        return {};
    if (size == DesignedClientSize) {
        m_size = TSize::Designed;
        return {TAction::ShowDesign};
    }
    switch (m_size) {
    case TSize::Imposed:
        return {TAction::KeepGivenSize};
    case TSize::Asked:
        if (size == m_askedOver && !pointerHeld) {
            m_size = TSize::Imposed;
            return {TAction::KeepGivenSize};
        }
        break;
    case TSize::Designed:
        break;
    }
    m_size = TSize::Asked;
    m_askedOver = size;
    return {TAction::AskDesignedSize};
}

TActions TFrameKeeper::sizeChecked(QSize server, bool pointerHeld)
{
    if (!windowAtRest() || m_size != TSize::Asked)
        return {};
    if (server == DesignedClientSize) {
        m_size = TSize::Designed;
        return {TAction::ShowDesign};
    }
    // While the learner drags the frame the manager keeps its own size: ask
    // again, until an ask made with the frame let go is answered.
    if (pointerHeld)
        return {TAction::AskDesignedSize};
    if (server == m_askedOver) {
        m_size = TSize::Imposed;
        return {TAction::KeepGivenSize};
    }
    // Another size than the one asked over: a new drag on its way, whose
    // size, when it comes, is taken back in turn.
    return {};
}
