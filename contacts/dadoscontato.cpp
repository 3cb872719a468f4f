/*
 * Turns a contact's texts, as the screen shows them, into the values for its columns.
 * camposContato pairs each column with its text and passes it through codificarCampo, which
 * encodes by column name and may refuse a birth date. One refusal discards the whole list, so the
 * caller gets all columns or none, with the reason in erro.
 */
#include "dadoscontato.h"

#include "textos.h"

QString textoData(const QDate &data, bool armazenada)
{
    int ano = 0, mes = 0, dia = 0;
    data.getDate(&ano, &mes, &dia);
    if (!data.isValid() || ano < 1 || ano > 9999)
        return armazenada ? Textos::dataBanco(data) : Textos::dataTela(data);
    // The digits overwrite all but two of the ten slashes, leaving 1980/05/17 for storage or
    // 17/05/1980 for the screen. Each number is written from its last digit backwards, which pads
    // 5 to 05.
    QString texto(10, u'/');
    auto escrever = [&texto](qsizetype pos, int valor, int digitos) {
        for (qsizetype i = pos + digitos - 1; i >= pos; --i, valor /= 10)
            texto[i] = QChar(u'0' + valor % 10);
    };
    escrever(armazenada ? 0 : 6, ano, 4);
    escrever(armazenada ? 5 : 3, mes, 2);
    escrever(armazenada ? 8 : 0, dia, 2);
    return texto;
}

// On refusal valor is left as it was. An empty birth date skips the check and is encoded like any
// other text.
bool codificarCampo(const QString &coluna, const QString &tela, QString &valor, QString &erro)
{
    if (coluna == QLatin1String("nome")) {
        valor = Textos::T(tela);
    } else if (coluna == QLatin1String("local") || coluna == QLatin1String("tipo")) {
        valor = tela;
    } else if (coluna == QLatin1String("nascimento") && !tela.isEmpty()) {
        // A birth date that is no calendar date is refused rather than stored as text.
        const QDate data = Textos::lerDataTela(tela);
        if (!data.isValid()) {
            erro = QStringLiteral("a data de nascimento %1 não é uma data válida.").arg(tela);
            return false;
        }
        valor = Textos::Tmais(textoData(data, true));
    } else {
        valor = Textos::Tmais(tela);
    }
    return true;
}

QList<QPair<QString, QString>> camposContato(const DadosContato &c, QString &erro)
{
    // Column names do not all match their content: tel takes the cep and tel2 the telephone.
    QList<QPair<QString, QString>> campos = {
        {QStringLiteral("nome"), c.nome},
        {QStringLiteral("grupo"), c.grupo},
        {QStringLiteral("cpf"), c.cpf},
        {QStringLiteral("nascimento"), c.nascimento},
        {QStringLiteral("pais"), c.pais},
        {QStringLiteral("estado"), c.estado},
        {QStringLiteral("cidade"), c.cidade},
        {QStringLiteral("bairro"), c.bairro},
        {QStringLiteral("endereco"), c.endereco},
        {QStringLiteral("tel"), c.cep},
        {QStringLiteral("tel2"), c.telefone},
        {QStringLiteral("cel"), c.celular},
        {QStringLiteral("site"), c.site},
        {QStringLiteral("email"), c.email},
        {QStringLiteral("local"), c.local},
        {QStringLiteral("adicionais"), c.adicionais},
        {QStringLiteral("tipo"), c.pessoaFisica ? QStringLiteral("f") : QStringLiteral("j")},
    };
    for (auto &[coluna, valor] : campos) {
        // valor refers into the list and is overwritten in place, so the input needs its own copy.
        const QString tela = valor;
        if (!codificarCampo(coluna, tela, valor, erro))
            return {};
    }
    return campos;
}
