/*
 * Reads a card's content column in either of its shapes and always writes it back as an object.
 */
#include "cardcontent.h"

#include "jsonfields.h"

std::optional<CardContent> CardContent::fromJson(const QJsonValue &value)
{
    // A bare string becomes content holding only text. Example: "hi" is written back as
    // {"text":"hi"}.
    if (value.isString()) {
        CardContent c;
        c.text = value.toString();
        return c;
    }
    // Numbers, arrays, booleans and null are not content.
    if (!value.isObject())
        return std::nullopt;
    JsonFields f(value.toObject());
    CardContent c;
    c.text = f.optionalString("text");
    c.fileName = f.optionalString("fileName");
    c.fileType = f.optionalString("fileType");
    c.memo = f.optionalString("memo");
    if (!f.ok())
        return std::nullopt;
    return c;
}

QJsonObject CardContent::toJson() const
{
    QJsonObject o;
    JsonWrite::optional(o, "text", text);
    JsonWrite::optional(o, "fileName", fileName);
    JsonWrite::optional(o, "fileType", fileType);
    JsonWrite::optional(o, "memo", memo);
    return o;
}
