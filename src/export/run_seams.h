#pragma once

#include <QString>

class RunControl;

// The progress window: shown from before the statement runs until the last
// row is written; its cancel button sets AppState::cancelRequested, and stops
// a run in the background through its RunControl.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void show() = 0;   // shown (again) with the hourglass pointer
    virtual void hide() = 0;   // hidden, normal pointer, e.g. for a question
    virtual void setCount(qint32 rows) = 0;
    virtual void unload() = 0;
};

// "Let pending window events run": where the user's cancel gets in.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void yield() = 0;
};

// The screen saver stays off while rows are written.
class ScreenSaver {
public:
    virtual ~ScreenSaver() = default;
    virtual void setActive(bool active) = 0;
};

// The statement window: shows AppState::statementText modally; its cancel
// button sets AppState::cancelRequested.
class StatementView {
public:
    virtual ~StatementView() = default;
    virtual void showModal() = 0;
};

struct RunSeams {
    ProgressView &progress;
    EventPump &events;
    ScreenSaver &screenSaver;
    StatementView &statementView;
    // Given: the export runs on a thread of its own, and is stopped through
    // this (background_work.h). Not given: it runs on the caller's thread
    // and its cancel comes in through the event pump.
    RunControl *control = nullptr;
};
