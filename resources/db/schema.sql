-- The document database: three tables, their defaults and indexes, and the one file row of an
-- empty document. Texts compare without regard to case; widths are not enforced.

create table kt_file (
    file_id           INTEGER DEFAULT 0,
    file_title        TEXT COLLATE NOCASE,
    file_subject      TEXT COLLATE NOCASE,
    file_class        TEXT COLLATE NOCASE DEFAULT 'Kestro1.0文件类型',
    file_keywords     TEXT COLLATE NOCASE,
    file_notes        TEXT COLLATE NOCASE,
    user_name         TEXT COLLATE NOCASE,
    user_address      TEXT COLLATE NOCASE,
    user_company      TEXT COLLATE NOCASE,
    user_info         TEXT COLLATE NOCASE,
    is_need_openpwd   TEXT COLLATE NOCASE DEFAULT 'N',
    open_pwd          TEXT COLLATE NOCASE,
    is_need_modpwd    TEXT COLLATE NOCASE DEFAULT 'N',
    modify_pwd        TEXT COLLATE NOCASE,
    last_modifier     TEXT COLLATE NOCASE,
    modify_times      INTEGER DEFAULT 0,
    is_compress       TEXT COLLATE NOCASE DEFAULT 'N',
    is_ecrypt         TEXT COLLATE NOCASE DEFAULT 'N',
    is_valid          TEXT COLLATE NOCASE DEFAULT 'Y',
    monitor_type_id   INTEGER DEFAULT -1,
    enable_monitor_cb TEXT COLLATE NOCASE DEFAULT 'N'
);
create index kt_file_file_id on kt_file (file_id);
create index kt_file_is_valid on kt_file (is_valid);
create index kt_file_monitor_type_id on kt_file (monitor_type_id);

create table kt_type (
    type_id          INTEGER DEFAULT 0,
    type_name        TEXT COLLATE NOCASE,
    parent_id        INTEGER DEFAULT 0,
    keywords         TEXT COLLATE NOCASE,
    need_pwd         TEXT COLLATE NOCASE DEFAULT 'N',
    type_pwd         TEXT COLLATE NOCASE,
    edit_flag        TEXT COLLATE NOCASE NOT NULL DEFAULT 'A' CHECK (edit_flag <> ''),
    notes            TEXT COLLATE NOCASE,
    auto_check       TEXT COLLATE NOCASE DEFAULT 'N',
    check_interval   INTEGER DEFAULT 1,
    interval_value   TEXT COLLATE NOCASE DEFAULT 'D',
    star_datetime    TEXT COLLATE NOCASE,
    do_update        TEXT COLLATE NOCASE DEFAULT 'N',
    do_failed        TEXT COLLATE NOCASE DEFAULT 'N',
    show_msgbox      TEXT COLLATE NOCASE DEFAULT 'N',
    play_wave        TEXT COLLATE NOCASE DEFAULT 'N',
    wave_path        TEXT COLLATE NOCASE,
    send_mail        TEXT COLLATE NOCASE DEFAULT 'N',
    mailto           TEXT COLLATE NOCASE,
    mail_whys        TEXT COLLATE NOCASE DEFAULT 'N',
    mail_visited     TEXT COLLATE NOCASE DEFAULT 'N',
    download_file    TEXT COLLATE NOCASE DEFAULT 'N',
    download_path    TEXT COLLATE NOCASE,
    download_visited TEXT COLLATE NOCASE DEFAULT 'N'
);
create unique index kt_type_type_id on kt_type (type_id);
create index kt_type_keywords on kt_type (keywords);
create index kt_type_parent_id on kt_type (parent_id);

create table kt_url (
    url_id             INTEGER NOT NULL DEFAULT 0,
    url_name           TEXT COLLATE NOCASE,
    url_address        TEXT COLLATE NOCASE,
    url_type_id        INTEGER DEFAULT 0,
    url_level          INTEGER DEFAULT 0,
    url_notes          TEXT COLLATE NOCASE,
    url_keywords       TEXT COLLATE NOCASE,
    edit_flag          TEXT COLLATE NOCASE NOT NULL DEFAULT 'A' CHECK (edit_flag <> ''),
    url_updatettl      TEXT COLLATE NOCASE DEFAULT 'N',
    url_updateaddr     TEXT COLLATE NOCASE DEFAULT 'N',
    url_needauth       TEXT COLLATE NOCASE DEFAULT 'N',
    url_authname       TEXT COLLATE NOCASE,
    url_authpwd        TEXT COLLATE NOCASE,
    url_isvalid        TEXT COLLATE NOCASE DEFAULT 'Y',
    url_isduplicated   TEXT COLLATE NOCASE DEFAULT 'N',
    url_ischecking     TEXT COLLATE NOCASE DEFAULT 'N',
    url_isupdated      TEXT COLLATE NOCASE DEFAULT 'N',
    url_lastacctime    TEXT COLLATE NOCASE,
    url_lastchktime    TEXT COLLATE NOCASE,
    url_lastmfytime    TEXT COLLATE NOCASE,
    url_doctype        TEXT COLLATE NOCASE,
    url_doclen         INTEGER DEFAULT 0,
    url_dologs         TEXT COLLATE NOCASE,
    url_auto_check     TEXT COLLATE NOCASE DEFAULT 'N',
    url_chk_interval   INTEGER DEFAULT 1,
    url_interval_value TEXT COLLATE NOCASE DEFAULT 'D',
    url_star_datetime  TEXT COLLATE NOCASE,
    url_chk_method     INTEGER DEFAULT 0,
    url_chk_ignore     TEXT COLLATE NOCASE,
    url_imp_title      TEXT COLLATE NOCASE,
    url_imp_addr       TEXT COLLATE NOCASE,
    url_imp_desc       TEXT COLLATE NOCASE,
    url_imp_keywds     TEXT COLLATE NOCASE,
    url_imp_others     TEXT COLLATE NOCASE,
    url_do_update      TEXT COLLATE NOCASE DEFAULT 'N',
    url_do_failed      TEXT COLLATE NOCASE DEFAULT 'N',
    url_show_msgbox    TEXT COLLATE NOCASE DEFAULT 'N',
    url_play_wave      TEXT COLLATE NOCASE DEFAULT 'N',
    url_wave_path      TEXT COLLATE NOCASE,
    url_send_mail      TEXT COLLATE NOCASE DEFAULT 'N',
    url_mailto         TEXT COLLATE NOCASE,
    url_mail_whys      TEXT COLLATE NOCASE DEFAULT 'N',
    url_mail_visited   TEXT COLLATE NOCASE DEFAULT 'N',
    url_downld_file    TEXT COLLATE NOCASE DEFAULT 'N',
    url_downld_path    TEXT COLLATE NOCASE,
    url_downld_visited TEXT COLLATE NOCASE DEFAULT 'N'
);
create unique index kt_url_url_id on kt_url (url_id);
create index kt_url_url_isvalid on kt_url (url_isvalid);
create index kt_url_url_isduplicated on kt_url (url_isduplicated);
create index kt_url_url_ischecking on kt_url (url_ischecking);
create index kt_url_url_isupdated on kt_url (url_isupdated);
create index kt_url_url_type_id on kt_url (url_type_id);
create index kt_url_url_address on kt_url (url_address);

-- The one file row of an empty document; the columns not named stay NULL.
insert into kt_file (file_id, file_title, file_subject, file_class, file_keywords, file_notes, user_name,
                     user_address, user_company, user_info, is_need_openpwd, open_pwd, is_need_modpwd,
                     modify_pwd, last_modifier, modify_times, is_compress, is_ecrypt, is_valid,
                     monitor_type_id, enable_monitor_cb)
values (1, '尚未命名文件', '尚未设置主题', 'Kestro1.0文件类型', 'Kestro,Belmoro', NULL, NULL,
        NULL, NULL, NULL, NULL, NULL, NULL,
        NULL, NULL, 0, 'N', 'N', 'Y',
        NULL, NULL);
