/*
 * Turns the texts of the instalment form into due dates, the value of each parcel, the total and
 * the interest. Both ways of charging interest are worked out first, and rows are made only once
 * the amounts fit. A failure returns at once with its reason in falha; rows already made stay in
 * linhas, while total and juros are filled in at the very end.
 */
#include "parcelamento.h"

#include "moeda.h"
#include "textos.h"

#include <cmath>

namespace {

// The dates that the short form dd/mm/yyyy can write.
const QDate PrimeiraData(1, 1, 1);
const QDate UltimaData(9999, 12, 31);

} // namespace

Parcelamento calcularParcelamento(QStringView valor, QStringView parcelas, QStringView dias, QStringView porcentagem,
                                  const QDate &inicio, bool mensal)
{
    using Falha = Parcelamento::Falha;
    Parcelamento r;
    const double n = lerNumero(parcelas).real();
    const std::optional<Moeda> v = lerMoeda(valor);
    const double d = lerNumero(dias).real();
    const std::optional<Moeda> p = lerMoeda(porcentagem);
    if (!v || !p) {
        r.falha = Falha::ValoresAltos;
        return r;
    }
    if (!inicio.isValid()) {
        r.falha = Falha::Data;
        return r;
    }
    // For 1000 at 2 % in 3 parcels, j1 is 20 and j2 is 60. Both must fit, even though mensal picks
    // just one of them.
    const std::optional<Moeda> j1 = percentual(*v, *p);
    const std::optional<Moeda> j2 = Moeda::de(v->real() * (p->real() * n) / 100);
    const std::optional<Moeda> t1 = j1 ? somar(*v, *j1) : std::nullopt;
    const std::optional<Moeda> t2 = j2 ? somar(*v, *j2) : std::nullopt;
    const std::optional<Moeda> total = !t1 || !t2 ? std::nullopt : mensal ? t2 : t1;
    // Without rows nothing is divided; with them a parcel is at most the total, bar rounding at the range's end.
    const std::optional<Moeda> parcela = !total || n < 1 ? total : Moeda::de(total->real() / n);
    if (!parcela || n > MaximoParcelas) {
        r.falha = Falha::ValoresAltos;
        return r;
    }
    r.refazerLista = true;
    const double limite = double(PrimeiraData.daysTo(UltimaData));
    for (int k = 1; k <= n; ++k) {
        // Part of a day does not move the date.
        const double deslocamento = std::floor(k * d);
        // Fractions add up from the start date: 30.5 days gives offsets 30, 61 and 91. The limit
        // is tested before the cast, since a double too large for qint64 has no defined
        // conversion.
        const QDate vencimento = std::abs(deslocamento) <= limite ? inicio.addDays(qint64(deslocamento)) : QDate();
        if (!vencimento.isValid() || vencimento < PrimeiraData || vencimento > UltimaData) {
            r.falha = Falha::Data;
            return r;
        }
        r.linhas.append({QString::number(k) + u'ª', Textos::dataTela(vencimento), Reais + textoSimples(*parcela)});
    }
    r.total = textoSimples(*total);
    r.juros = textoSimples(mensal ? *j2 : *j1);
    return r;
}
