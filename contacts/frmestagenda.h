#pragma once

#include <QWidget>

namespace Ui {
class frmestagenda;
}

// How many contacts there are, persons and companies, and how many in each group.
class frmestagenda : public QWidget
{
    Q_OBJECT

public:
    explicit frmestagenda(QWidget *pai = nullptr);
    ~frmestagenda() override;

    // Computes the totals and fills the table; figures are those of the moment it runs.
    void carregar();

private:
    Ui::frmestagenda *ui;
};
