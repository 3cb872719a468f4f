#pragma once

#include <QWidget>

namespace Ui {
class frmsobre;
}

// The program's version and licence, where its data and its settings are, and the engine that serves it.
class frmsobre : public QWidget
{
    Q_OBJECT

public:
    explicit frmsobre(QWidget *pai = nullptr);
    ~frmsobre() override;

protected:
    void changeEvent(QEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    void ajustarTitulo();
    Ui::frmsobre *ui;
};
