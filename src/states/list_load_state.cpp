/*
 * Moves a list through its load phases; a failure text remains only in the failed phase, because
 * the other two moves clear it.
 */
#include "states/list_load_state.h"

#include "entities/failure.h"

void ListLoadState::startLoading()
{
    m_phase = Phase::Loading;
    m_failureReason.clear();
}

void ListLoadState::setLoaded()
{
    m_phase = Phase::Loaded;
    m_failureReason.clear();
}

void ListLoadState::setFailed(std::exception_ptr error)
{
    m_phase = Phase::Failed;
    m_failureReason = failureDisplayText(std::move(error));
}
