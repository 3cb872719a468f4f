/*
 * Shows a month calendar with today selected, in a fixed window of at least 488 by 421 pixels.
 */
#include "frmcalendario.h"
#include "ui_frmcalendario.h"

#include "janelas.h"
#include "plataforma.h"

frmcalendario::frmcalendario(QWidget *pai) : QDialog(pai), ui(new Ui::frmcalendario)
{
    ui->setupUi(this);
    bordaFixa(this, true);
    setFixedSize(sizeHint().expandedTo(QSize(7320, 6315) / 15));
    ui->Calendar1->setSelectedDate(Plataforma::atual().agora().date());
}

frmcalendario::~frmcalendario()
{
    delete ui;
}
