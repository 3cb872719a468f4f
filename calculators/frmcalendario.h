#pragma once

#include <QDialog>

namespace Ui {
class frmcalendario;
}

// A month calendar that opens on today.
class frmcalendario : public QDialog
{
    Q_OBJECT

public:
    explicit frmcalendario(QWidget *pai = nullptr);
    ~frmcalendario() override;

private:
    Ui::frmcalendario *ui;
};
