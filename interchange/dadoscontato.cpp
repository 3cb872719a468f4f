/*
 * Turns a contact, as its fields read on screen, into pairs of column name and stored value.
 * camposContato() walks a table of columns and has codificarCampo() encode each value; the first
 * one refused ends the work, with the reason in `erro` and an empty list as result.
 */
#include "dadoscontato.h"

#include "textos.h"

bool codificarCampo(const QString &coluna, QString tela, QString &valor, QString &erro)
{
    if (coluna == QLatin1String("nome")) {
        valor = Textos::T(tela);
    } else if (coluna == QLatin1String("local") || coluna == QLatin1String("tipo")) {
        // These two columns take their text as it is, without the encoding the others get.
        valor = std::move(tela);
    } else if (coluna == QLatin1String("nascimento") && !tela.isEmpty()) {
        // A birth date that is no calendar date is refused rather than stored as text.
        const QDate data = Textos::lerDataTela(tela);
        if (!data.isValid()) {
            erro = QStringLiteral("a data de nascimento %1 não é uma data válida.").arg(tela);
            return false;
        }
        valor = Textos::Tmais(Textos::dataBanco(data));
    } else {
        // An empty birth date comes here too, so a contact without one is accepted.
        valor = Textos::Tmais(std::move(tela));
    }
    return true;
}

QList<QPair<QString, QString>> camposContato(DadosContato c, QString &erro)
{
    // The column name does not always tell the content: "tel" holds the postal code and "tel2" the
    // telephone.
    static const QPair<QString, QString DadosContato::*> colunas[] = {
        {QStringLiteral("nome"), &DadosContato::nome},
        {QStringLiteral("grupo"), &DadosContato::grupo},
        {QStringLiteral("cpf"), &DadosContato::cpf},
        {QStringLiteral("nascimento"), &DadosContato::nascimento},
        {QStringLiteral("pais"), &DadosContato::pais},
        {QStringLiteral("estado"), &DadosContato::estado},
        {QStringLiteral("cidade"), &DadosContato::cidade},
        {QStringLiteral("bairro"), &DadosContato::bairro},
        {QStringLiteral("endereco"), &DadosContato::endereco},
        {QStringLiteral("tel"), &DadosContato::cep},
        {QStringLiteral("tel2"), &DadosContato::telefone},
        {QStringLiteral("cel"), &DadosContato::celular},
        {QStringLiteral("site"), &DadosContato::site},
        {QStringLiteral("email"), &DadosContato::email},
        {QStringLiteral("local"), &DadosContato::local},
        {QStringLiteral("adicionais"), &DadosContato::adicionais},
    };
    // Appended one by one and moved: an initializer list would copy, and share, every text.
    QList<QPair<QString, QString>> campos;
    campos.reserve(std::size(colunas) + 1);
    auto campo = [&](const QString &coluna, QString tela) {
        // The pair enters the list before its value is encoded, so after a refusal the list is
        // incomplete and must not be returned.
        return codificarCampo(coluna, std::move(tela), campos.emplaceBack(coluna, QString()).second, erro);
    };
    // Moving the texts out is possible because `c` is this function's own copy.
    for (const auto &[coluna, membro] : colunas)
        if (!campo(coluna, std::move(c.*membro)))
            return {};
    if (!campo(QStringLiteral("tipo"), c.pessoaFisica ? QStringLiteral("f") : QStringLiteral("j")))
        return {};
    return campos;
}
