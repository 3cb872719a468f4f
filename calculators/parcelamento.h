#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// What the instalment calculator shows after one calculation.
struct Parcelamento
{
    enum class Falha { Nenhuma, ValoresAltos, Data };

    Falha falha = Falha::Nenhuma;
    // False when it stopped before the list was emptied: the window then keeps all it showed.
    bool refazerLista = false;
    // "1ª", the due date, "R$ " and the value; on a failure, the rows made until then.
    QList<QStringList> linhas;
    // The total with interest and the interest alone, set only when nothing failed.
    QString total;
    QString juros;
};

// Larger plans would only stall the window on rows that nobody reads.
inline constexpr int MaximoParcelas = 100000;

// `mensal`: the percentage applies once per instalment ("Juros ao mês"), else once to the value.
// An invalid `inicio` is a start date that cannot be read.
Parcelamento calcularParcelamento(QStringView valor, QStringView parcelas, QStringView dias, QStringView porcentagem,
                                  const QDate &inicio, bool mensal);
