#pragma once

#include "UI/Pages/PageLabel.h"

#include <functional>

// One line in the page's own words when its store could not read or save its file; hidden
// while the store's file is in order.
class StoreProblemNotice final : public PageLabel
{
    Q_OBJECT

public:
    // `problem` reads the store's current fileProblem(); refresh() is to be connected to the
    // store's fileProblemChanged().
    explicit StoreProblemNotice(std::function<QString()> problem, QWidget* parent = nullptr);

    void refresh();

private:
    std::function<QString()> m_problem;
};
