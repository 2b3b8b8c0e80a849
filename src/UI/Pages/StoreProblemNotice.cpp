#include "UI/Pages/StoreProblemNotice.h"

#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

StoreProblemNotice::StoreProblemNotice(std::function<QString()> problem, QWidget* parent)
    : PageLabel(QString(), ThemeFonts::sans(12, QFont::Medium), Theme::signal, true, parent)
    , m_problem(std::move(problem))
{
    setObjectName(QStringLiteral("storeProblemNotice"));
    refresh();
}

void StoreProblemNotice::refresh()
{
    const QString problem = m_problem();
    setText(problem);
    setVisible(!problem.isEmpty());
}
