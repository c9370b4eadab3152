// Markup tags and separators of the built-in formatters, as UCS-2 texts.
#include "formatters/formatters.h"

extern "C" {

const GTUChar date_tag_o[] = {'<', 'd', 'a', 't', 'e', '>', 0};
const GTUChar date_tag_c[] = {'<', '/', 'd', 'a', 't', 'e', '>', 0};
const GTUChar year_tag_o[] = {'<', 'y', 'e', 'a', 'r', '>', 0};
const GTUChar year_tag_c[] = {'<', '/', 'y', 'e', 'a', 'r', '>', 0};
const GTUChar month_tag_o[] = {'<', 'm', 'o', 'n', 't', 'h', '>', 0};
const GTUChar month_tag_c[] = {'<', '/', 'm', 'o', 'n', 't', 'h', '>', 0};
const GTUChar day_tag_o[] = {'<', 'd', 'a', 'y', '>', 0};
const GTUChar day_tag_c[] = {'<', '/', 'd', 'a', 'y', '>', 0};
const GTUChar time_tag_o[] = {'<', 't', 'i', 'm', 'e', '>', 0};
const GTUChar time_tag_c[] = {'<', '/', 't', 'i', 'm', 'e', '>', 0};
const GTUChar hour_tag_o[] = {'<', 'h', 'o', 'u', 'r', '>', 0};
const GTUChar hour_tag_c[] = {'<', '/', 'h', 'o', 'u', 'r', '>', 0};
const GTUChar minute_tag_o[] = {'<', 'm', 'i', 'n', 'u', 't', 'e', '>', 0};
const GTUChar minute_tag_c[] = {'<', '/', 'm', 'i', 'n', 'u', 't', 'e', '>', 0};
const GTUChar second_tag_o[] = {'<', 's', 'e', 'c', 'o', 'n', 'd', '>', 0};
const GTUChar second_tag_c[] = {'<', '/', 's', 'e', 'c', 'o', 'n', 'd', '>', 0};
const GTUChar dn_tag_o[] = {'<', 'D', 'N', '>', 0};
const GTUChar dn_tag_c[] = {'<', '/', 'D', 'N', '>', 0};
const GTUChar eid_tag_o[] = {'<', 'E', 'I', 'D', '>', 0};
const GTUChar eid_tag_c[] = {'<', '/', 'E', 'I', 'D', '>', 0};
const GTUChar error_tag_o[] = {'<', 'e', 'r', 'r', 'o', 'r', '>', 0};
const GTUChar error_tag_c[] = {'<', '/', 'e', 'r', 'r', 'o', 'r', '>', 0};
const GTUChar ip_tag_o[] = {'<', 'I', 'P', '>', 0};
const GTUChar ip_tag_c[] = {'<', '/', 'I', 'P', '>', 0};

}  // extern "C"

const GTUChar ucs2_slash[] = {'/', 0};
const GTUChar ucs2_colon[] = {':', 0};
const GTUChar ucs2_space[] = {' ', 0};
const GTUChar ucs2_dot[] = {'.', 0};
const GTUChar ucs2_null[] = {0};
