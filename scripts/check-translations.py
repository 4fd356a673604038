#!/usr/bin/env python3
"""Checks that the catalogues in translations/ hold every visible text of
src/ and that each one is translated.

Usage: check-translations.py LUPDATE TS_DIR SRC_DIR -- LUPDATE_OPTION...

lupdate reads the sources into copies of the catalogues, with the options
the build's update_translations uses. The check fails when the copies gain
or lose a message (the catalogues are out of date: build the
update_translations target and translate what is new) or when a message
is left unfinished.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def messages(path):
    found = {}
    for context in ET.parse(path).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            translation = message.find('translation')
            unfinished = translation is None or translation.get('type') == 'unfinished'
            if translation is not None and not unfinished:
                forms = [f.text or '' for f in translation.iter('numerusform')] or [translation.text or '']
                unfinished = any(not form.strip() for form in forms)
            found[(name, message.findtext('source'))] = unfinished
    return found


def main():
    lupdate, ts_dir, src_dir = sys.argv[1:4]
    options = sys.argv[sys.argv.index('--') + 1:]
    sources = sorted(os.path.join(root, f) for root, _, files in os.walk(src_dir)
                     for f in files if f.endswith(('.cpp', '.h')))
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        for name in sorted(os.listdir(ts_dir)):
            if not name.endswith('.ts'):
                continue
            committed = os.path.join(ts_dir, name)
            copy = os.path.join(scratch, name)
            shutil.copy(committed, copy)
            # The source language's catalogue holds only the plural forms.
            extra = ['-pluralonly'] if name.endswith('_ko.ts') else []
            run = subprocess.run([lupdate, *options, *extra, *sources, '-ts', copy],
                                 capture_output=True, text=True, timeout=300)
            if run.returncode != 0:
                problems.append(f'{name}: lupdate failed:\n{run.stdout}{run.stderr}')
                continue
            for line in (run.stdout + run.stderr).splitlines():
                if 'tr()' in line or 'Q_OBJECT' in line or 'Unbalanced' in line:
                    problems.append(f'{name}: {line.strip()}')
            before, after = messages(committed), messages(copy)
            for key in sorted(after.keys() - before.keys()):
                problems.append(f'{name}: not in the catalogue: [{key[0]}] {key[1]!r}')
            for key in sorted(before.keys() - after.keys()):
                problems.append(f'{name}: no longer in the sources: [{key[0]}] {key[1]!r}')
            for key, unfinished in sorted(after.items()):
                if unfinished and key in before:
                    problems.append(f'{name}: unfinished: [{key[0]}] {key[1]!r}')
    if problems:
        print('\n'.join(problems))
        print('\nBuild the update_translations target, then translate what is new '
              '(Qt Linguist, or the .ts files by hand).')
        return 1
    print('catalogues complete')
    return 0


if __name__ == '__main__':
    sys.exit(main())
