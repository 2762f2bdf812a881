#pragma once

#include <QTimer>
#include <functional>
#include <vector>

#include "framework/CWindowRegistry.h"

// Runs `run` (which turns a dialog's loop) while a timer acts on the open dialog `dialogID`,
// one step per tick, so what a step set off has been handled before the next one looks.
template <class Dialog, class Run>
auto RunWithSteps(ResIDT dialogID, std::vector<std::function<void(Dialog*)>> steps, Run run) {
    QTimer timer;
    std::size_t next = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<Dialog*>(FindWindowByID(dialogID));
        if (dialog && next < steps.size())
            steps[next++](dialog);
    });
    timer.start(20);
    return run();
}
