#pragma once

// Three steps for a first-time user on the beginner home: add a subscription, pick a node,
// enable the daily mode; with the recommended providers under the first step. Gone for good
// once skipped or complete.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "custom/beginner/beginner_home_mode.h"
#include "models/beginner_home_props.h"

namespace ostrune {

namespace rx {
class Container;
}

class OstruneLine;
class OstrunePanel;
class TextButton;
class TonalButton;

class _OnboardingStep final : public QWidget {
    Q_OBJECT
public:
    _OnboardingStep(int number, QString title, QString description, QString actionLabel,
                    std::function<void()> action, QWidget* parent = nullptr);

    void setDone(bool done);
    bool isDone() const { return _done; }
    // The step's button; hidden once the step is done.
    TonalButton* actionButton() const { return _button; }
    QString title() const { return _title; }

private:
    class Title;
    class Mark;

    int _number;
    QString _title;
    bool _done = false;
    Mark* _mark;
    Title* _titleLine;
    OstruneLine* _description;
    OstruneLine* _doneText;
    TonalButton* _button;
};

// The recommended providers as wrapping chips that open their address.
class _OnboardingRecommendations final : public QWidget {
    Q_OBJECT
public:
    explicit _OnboardingRecommendations(rx::Container& container, QWidget* parent = nullptr);
    // One chip per stored entry, in order.
    QList<QWidget*> chips() const;

private:
    void rebuild(const QList<RecommendationItem>& items);

    QList<RecommendationItem> _items;
    QWidget* _box;
    QList<QWidget*> _chips;
};

class _OnboardingCard final : public QWidget {
    Q_OBJECT
public:
    _OnboardingCard(int bottomGap, rx::Container& container, QWidget* parent = nullptr);

    _OnboardingStep* step(int number) const;
    TextButton* skipButton() const { return _skip; }
    _OnboardingRecommendations* recommendations() const { return _recommendations; }

    void _addProfile();
    void _pickNode();
    void _enableDaily();
    void _dismiss();

private:
    void present();

    rx::Container& _container;
    OstrunePanel* _panel;
    TextButton* _skip;
    QList<_OnboardingStep*> _steps;
    _OnboardingRecommendations* _recommendations;
    bool _dismissScheduled = false;
};

}  // namespace ostrune
