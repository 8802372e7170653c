#pragma once

#include <QString>

#include <exception>

// The headings a screen shows above the reason when its list could not be
// loaded. They never read like an empty answer.
namespace ListFailureTexts {
inline const QString events = QStringLiteral("Events konnten nicht geladen werden");
inline const QString search = QStringLiteral("Suche fehlgeschlagen");
inline const QString details = QStringLiteral("Gast konnte nicht geladen werden");
} // namespace ListFailureTexts

// Where a list that a screen loads from the server stands: not asked for
// yet, loading, shown, or failed with a short German reason. A failure is
// kept apart from an empty answer, so that the screen can say which it was.
class ListLoadState
{
public:
    enum class Phase { NotStarted, Loading, Loaded, Failed };

    Phase phase() const { return m_phase; }
    bool isLoading() const { return m_phase == Phase::Loading; }
    bool isLoaded() const { return m_phase == Phase::Loaded; }
    bool hasFailed() const { return m_phase == Phase::Failed; }
    // The failure's display text; empty unless the last load failed.
    const QString &failureReason() const { return m_failureReason; }

    void startLoading();
    void setLoaded();
    void setFailed(std::exception_ptr error);

private:
    Phase m_phase = Phase::NotStarted;
    QString m_failureReason;
};
