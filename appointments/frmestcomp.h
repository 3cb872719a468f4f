#pragma once

#include <QDialog>

namespace Ui {
class frmestcomp;
}

// Four totals of the appointments: all, today's, this month's and the overdue ones.
class frmestcomp : public QDialog
{
    Q_OBJECT

public:
    explicit frmestcomp(QWidget *pai = nullptr);
    ~frmestcomp() override;

    void carregar();

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    void exibir(qint64 total, qint64 hoje, qint64 mes, qint64 vencidos);

    Ui::frmestcomp *ui;
};
