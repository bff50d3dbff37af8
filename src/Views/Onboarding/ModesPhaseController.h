#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The tutorial's last phase: the record, process, result demonstration that
// steps every 1.5 s while the phase is on screen, and the language pills,
// which only preview a choice (the stored language never changes here).
class ModesPhaseController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    // 0: record, 1: process, 2: result.
    Q_PROPERTY(int batchPhase READ batchPhase NOTIFY batchPhaseChanged)
    Q_PROPERTY(QString previewLanguage READ previewLanguage WRITE setPreviewLanguage NOTIFY previewLanguageChanged)
    // Every transcription language in order, "auto" first: {value, label}.
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)

public:
    explicit ModesPhaseController(QObject *parent = nullptr);

    bool isActive() const { return m_timer.isActive(); }
    // On screen: the demonstration starts again at its first step; off
    // screen: it stops.
    void setActive(bool active);
    int batchPhase() const { return m_batchPhase; }
    QString previewLanguage() const { return m_previewLanguage; }
    void setPreviewLanguage(const QString &language);
    static QVariantList languages();

    // Tests shorten the step.
    void setInterval(int ms) { m_timer.setInterval(ms); }

Q_SIGNALS:
    void activeChanged();
    void batchPhaseChanged();
    void previewLanguageChanged();

private:
    void setBatchPhase(int phase);

    QTimer m_timer;
    int m_batchPhase = 0;
    QString m_previewLanguage = QStringLiteral("auto");
};
