/*
 * Gives marked widgets an accessibility interface that reports no children. readAsOneChart() sets
 * a dynamic property on the widget, and the factory that Qt asks for an object's interface looks
 * for it.
 */
#include "charts/chart_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace sonivex::charts {

namespace {

constexpr char ONE_CHART[] = "sonivexReadAsOneChart";

class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(QWidget* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface* chartAccessible(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // Null leaves the object to Qt's other factories. On an unmarked widget the property is an
    // invalid QVariant, which reads as false.
    if (widget == nullptr || !widget->property(ONE_CHART).toBool())
        return nullptr;
    return new ChartAccessible(widget);
}

} // namespace

void readAsOneChart(QWidget& chart)
{
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(chartAccessible), true);
    chart.setProperty(ONE_CHART, true);
}

} // namespace sonivex::charts
