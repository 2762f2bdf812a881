#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The emoticon selector as assistive technology sees it: a window named "Emoticons" holding
// a list whose items are the emoticons, each named by its help tag (or its code), the current
// one focused and selected, and each with a press action that types it. Main thread only.

// The factory that gives CSmileySelector this description (installed by the selector).
QAccessibleInterface* SmileySelectorAccessibleFactory(const QString& className, QObject* object);

// Tells assistive technology that the selector's current cell changed.
class CSmileySelector;
void AnnounceCurrentCell(CSmileySelector* selector);
