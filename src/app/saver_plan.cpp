/*
 * Collects the word and value pairs in a map, then checks them against each other. The pairs may
 * come in any order. The first failed check returns nothing, so the caller never gets a
 * half-filled plan.
 */
#include "app/saver_plan.h"

#include <QDir>
#include <map>

#include "launcher/run_plan.h"

namespace cl {

std::optional<SaverPlan> SaverPlanFor(const QStringList& arguments) {
    std::map<QString, QString> values;
    for (qsizetype i = 0; i < arguments.size(); i += 2) {
        const QString& word = arguments[i];
        const bool known = word == QLatin1String("--plan") || word == QLatin1String("--module-dir") ||
                           word == QLatin1String("--host-window");
        // With three arguments, i = 2 finds no value after it and the line is refused.
        if (!known || i + 1 >= arguments.size() || values.count(word) != 0) return std::nullopt;
        values[word] = arguments[i + 1];
    }
    static const std::map<QString, SaverKind> kinds = {
        {QStringLiteral("setup"), SaverKind::Setup},   {QStringLiteral("video"), SaverKind::Video},
        {QStringLiteral("wayland"), SaverKind::Wayland}, {QStringLiteral("hosted"), SaverKind::Hosted},
    };
    // A missing --plan reads as an empty string, which matches no kind.
    const auto kind = kinds.find(values[QStringLiteral("--plan")]);
    if (kind == kinds.end()) return std::nullopt;
    SaverPlan plan;
    plan.kind = kind->second;
    plan.moduleDir = values[QStringLiteral("--module-dir")];
    if (!QDir::isAbsolutePath(plan.moduleDir)) return std::nullopt;

    const bool hosted = plan.kind == SaverKind::Hosted;
    // Tested with count, since operator[] would insert the word and make it look given.
    if (hosted != (values.count(QStringLiteral("--host-window")) != 0)) return std::nullopt;
    if (hosted) {
        const std::optional<std::uint32_t> id =
            launch::ParseWindowId(values[QStringLiteral("--host-window")].toStdString());
        if (!id) return std::nullopt;
        plan.hostWindow = *id;
    }
    return plan;
}

}  // namespace cl
