// The hosted service's own JavaScript client against localbase: the requests
// the desktop program makes, the logical filters, counts, authenticated and
// signed downloads, and a second user who reaches none of the first's data.
// Run by ../test_conformance.sh, which makes the two accounts.
import { createClient } from '@supabase/supabase-js';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { after, before, describe, test } from 'node:test';

const url = process.env.LB_URL;
const anonKey = process.env.LB_ANON_KEY;
const bucket = 'user-files';

function client() {
  return createClient(url, anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
  });
}

// Checks a client answer and hands back its data.
function ok({ data, error }) {
  assert.equal(error, null, error && JSON.stringify(error));
  return data;
}

// The desktop program's sign-in: the pin-login function, then the token hash.
async function signIn(username, pin) {
  const sb = client();
  const login = ok(await sb.functions.invoke('pin-login', { body: { username, pin } }));
  assert.equal(login.success, true);
  const { session, user } = ok(await sb.auth.verifyOtp({ token_hash: login.tokenHash, type: 'magiclink' }));
  assert.ok(session.access_token);
  assert.equal(user.id, login.user.id);
  return { sb, id: user.id };
}

function cardRow(boardId, title, extra = {}) {
  return {
    board_id: boardId, type: 'text', title, content: { text: title }, position: { x: 0, y: 0 },
    size: { width: 260, height: 100 }, expires_at: '2099-01-01T00:00:00Z', is_active: true,
    file_url: null, reactivation_count: 0, auto_expired_due_to_downgrade: false, ...extra,
  };
}

let a; // { sb, id, board, cards: {title: id} }
let b;

before(async () => {
  a = await signIn(process.env.LB_USER_A, process.env.LB_PIN_A);
  b = await signIn(process.env.LB_USER_B, process.env.LB_PIN_B);
  for (const who of [a, b]) {
    const board = ok(await who.sb.from('boards').insert({ user_id: who.id, title: 'My Canvas' }).select().single());
    who.board = board.id;
  }
  const rows = ok(await a.sb.from('cards')
    .insert([cardRow(a.board, 'alpha'), cardRow(a.board, 'beta', { file_url: 'http://x/beta' }),
      cardRow(a.board, 'gamma, with (comma)', { is_active: false })])
    .select('id,title'));
  a.cards = Object.fromEntries(rows.map((r) => [r.title, r.id]));
});

describe('what the desktop program asks for', () => {
  test('its own users row, the plan and the newest board', async () => {
    const me = ok(await a.sb.from('users').select('*').eq('id', a.id).single());
    assert.equal(me.username, process.env.LB_USER_A);
    const plan = ok(await a.sb.from('tier_policies').select('*').eq('tier', me.tier).single());
    assert.ok(plan.max_active_nodes > 0);
    const board = ok(await a.sb.from('boards').select('*').eq('user_id', a.id)
      .order('created_at', { ascending: false }).limit(1).maybeSingle());
    assert.equal(board.id, a.board);
    const none = ok(await a.sb.from('boards').select('*').eq('id', b.board).maybeSingle());
    assert.equal(none, null);
  });

  test('the PIN re-check', async () => {
    assert.deepEqual(ok(await a.sb.rpc('verify_user_pin', { p_pin: process.env.LB_PIN_A })), { success: true });
  });

  test('cards in order, active ones counted, one changed and one removed', async () => {
    const cards = ok(await a.sb.from('cards').select('*').eq('board_id', a.board)
      .order('created_at', { ascending: true, nullsFirst: false }));
    assert.equal(cards.length, 3);
    const active = ok(await a.sb.from('cards').select('id').eq('board_id', a.board).eq('is_active', true)
      .gt('expires_at', new Date().toISOString()));
    assert.equal(active.length, 2);
    const extra = ok(await a.sb.from('cards').insert(cardRow(a.board, 'temp', { is_active: false })).select().single());
    const changed = ok(await a.sb.from('cards').update({ title: 'renamed', archived_at: '2026-12-11T10:25:18Z' })
      .eq('id', extra.id).select().single());
    assert.equal(changed.archived_at, '2026-12-11T10:25:18+00:00');
    ok(await a.sb.from('cards').delete().in('id', [extra.id]));
    assert.deepEqual(ok(await a.sb.from('cards').select('id').eq('id', extra.id)), []);
  });

  test('the session refreshes, rotating its refresh token, and signs out', async () => {
    const { sb } = await signIn(process.env.LB_USER_A, process.env.LB_PIN_A);
    const first = ok(await sb.auth.getSession()).session;
    const second = ok(await sb.auth.refreshSession()).session;
    assert.notEqual(second.refresh_token, first.refresh_token);
    assert.equal(ok(await sb.auth.getUser()).user.id, a.id);
    // A second refresh with the spent token, as a concurrent caller makes it,
    // joins the first: the same live token (a later reuse ends the session).
    const joined = ok(await client().auth.refreshSession({ refresh_token: first.refresh_token })).session;
    assert.equal(joined.refresh_token, second.refresh_token);
    ok(await sb.auth.signOut());
    const gone = await client().auth.refreshSession({ refresh_token: second.refresh_token });
    assert.ok(gone.error, 'no refresh after sign-out');
  });
});

describe('upserts and writes without a filter', () => {
  const titleCount = async (title) =>
    (await a.sb.from('cards').select('*', { count: 'exact', head: true }).eq('title', title)).count;

  test('upsert merges into the row of the same key, ignores it when asked, and inserts a new one', async () => {
    const row = ok(await a.sb.from('cards').insert(cardRow(a.board, 'upsert me', { is_active: false })).select().single());
    const merged = ok(await a.sb.from('cards').upsert({ ...row, title: 'merged' }).select().single());
    assert.deepEqual([merged.id, merged.title], [row.id, 'merged']);
    const ignored = ok(await a.sb.from('cards').upsert({ ...row, title: 'ignored' }, { ignoreDuplicates: true }).select());
    assert.deepEqual(ignored, []);
    assert.equal(ok(await a.sb.from('cards').select('title').eq('id', row.id).single()).title, 'merged');
    // A new key is inserted; with missing=default the columns left out take their defaults.
    const { position, size, ...bare } = cardRow(a.board, 'fresh', { is_active: false });
    const fresh = ok(await a.sb.from('cards').upsert([bare], { defaultToNull: false }).select());
    assert.deepEqual([fresh.length, fresh[0].title, fresh[0].size], [1, 'fresh', { width: 260, height: 100 }]);
    // Another user's upsert of the same key changes nothing of the owner's row.
    const taken = await b.sb.from('cards').upsert({ ...row, board_id: b.board, title: 'taken' }).select();
    assert.ok(taken.error);
    assert.equal(ok(await a.sb.from('cards').select('title,board_id').eq('id', row.id).single()).title, 'merged');
    ok(await a.sb.from('cards').delete().in('id', [row.id, fresh[0].id]));
  });

  test('arrays of rows with different keys: insert and upsert name every column, a missing one defaults or is null', async () => {
    const { size, file_url, ...lacking } = cardRow(a.board, 'keys 1', { is_active: false });
    const full = cardRow(a.board, 'keys 2', { is_active: false, file_url: 'http://x/keys-2', size: { width: 1, height: 2 } });
    const inserted = ok(await a.sb.from('cards').insert([lacking, full], { defaultToNull: false })
      .select('id,title,size,file_url'));
    assert.deepEqual(inserted.map(({ title, size, file_url }) => [title, size, file_url]), [
      ['keys 1', { width: 260, height: 100 }, null],
      ['keys 2', { width: 1, height: 2 }, 'http://x/keys-2']]);
    // Without defaultToNull: false a missing key is null, which a column without nulls refuses, all rows alike.
    const refused = await a.sb.from('cards').insert([{ ...lacking, title: 'keys 3' }, { ...full, title: 'keys 4' }]);
    assert.equal(refused.error?.code, '23502');
    assert.equal(await titleCount('keys 4'), 0);
    const nulls = ok(await a.sb.from('cards')
      .insert([{ ...full, title: 'keys 5', file_url: 'http://x/keys-5' }, { ...lacking, size, title: 'keys 6' }])
      .select('title,file_url'));
    assert.deepEqual(nulls, [{ title: 'keys 5', file_url: 'http://x/keys-5' }, { title: 'keys 6', file_url: null }]);
    // An upsert of the same shape: the known row is merged (its missing size back to the default, as the
    // hosted layer does), the new one inserted.
    const { position, ...noPosition } = cardRow(a.board, 'keys 7', { is_active: false });
    const upserted = ok(await a.sb.from('cards')
      .upsert([{ ...lacking, id: inserted[1].id, title: 'keys 2 merged' }, noPosition], { defaultToNull: false })
      .select('id,title,size,position'));
    assert.deepEqual(upserted.map(({ id, title, size, position }) => [id === inserted[1].id, title, size, position]), [
      [true, 'keys 2 merged', { width: 260, height: 100 }, { x: 0, y: 0 }],
      [false, 'keys 7', { width: 260, height: 100 }, { x: 0, y: 0 }]]);
    ok(await a.sb.from('cards').delete().like('title', 'keys *'));
  });

  test('a conflict target that is not a unique key is refused and writes nothing', async () => {
    const res = await a.sb.from('cards').upsert(cardRow(a.board, 'no key', { is_active: false }), { onConflict: 'title' });
    assert.equal(res.status, 400);
    assert.equal(res.error.code, '42P10');
    assert.equal(await titleCount('no key'), 0);
  });

  test('delete() and update() without a filter are refused and change nothing', async () => {
    const before = ok(await a.sb.from('cards').select('id,title').order('id'));
    for (const [write, message] of [
      [() => a.sb.from('cards').delete(), 'DELETE requires a WHERE clause'],
      [() => a.sb.from('cards').delete().limit(1), 'DELETE requires a WHERE clause'],
      [() => a.sb.from('cards').update({ title: 'everything' }), 'UPDATE requires a WHERE clause'],
    ]) {
      const res = await write();
      assert.equal(res.status, 400, message);
      assert.deepEqual([res.error.code, res.error.message], ['21000', message]);
    }
    assert.deepEqual(ok(await a.sb.from('cards').select('id,title').order('id')), before);
  });
});

describe('or() and and() filters', () => {
  const titles = (rows) => rows.map((r) => r.title).sort();

  test('flat, nested, negated and with quoted values', async () => {
    const read = async (build) => titles(ok(await build(a.sb.from('cards').select('title').eq('board_id', a.board))));
    assert.deepEqual(await read((q) => q.or('title.eq.alpha,file_url.not.is.null')), ['alpha', 'beta']);
    assert.deepEqual(await read((q) => q.or('title.eq.alpha,and(is_active.is.false,title.like.gamma*)')),
      ['alpha', 'gamma, with (comma)']);
    assert.deepEqual(await read((q) => q.or('title.eq."gamma, with (comma)",title.in.(beta,"x,y")')),
      ['beta', 'gamma, with (comma)']);
    assert.deepEqual(await read((q) => q.or('not.or(title.eq.alpha,title.eq.beta)')), ['gamma, with (comma)']);
    // Two or() calls must both hold.
    assert.deepEqual(await read((q) => q.or('title.eq.alpha,title.eq.beta').or('title.eq.beta,is_active.is.false')),
      ['beta']);
  });

  test('a malformed tree is a 400 with PostgREST\'s parse code', async () => {
    const { error, status } = await a.sb.from('cards').select('id').or('title.eq.alpha,and(title.eq.beta');
    assert.equal(status, 400);
    assert.equal(error.code, 'PGRST100');
  });

  test('another user gets none of the rows', async () => {
    const rows = ok(await b.sb.from('cards').select('*')
      .or(`id.eq.${a.cards.alpha},title.eq.beta,board_id.eq.${a.board}`));
    assert.deepEqual(rows, []);
  });
});

describe('counts', () => {
  test('exact count of a HEAD request', async () => {
    const res = await a.sb.from('cards').select('*', { count: 'exact', head: true }).eq('board_id', a.board);
    assert.equal(res.error, null);
    assert.equal(res.count, 3);
    assert.equal(res.data, null);
  });

  test('count beside a page of rows, planned answered exactly', async () => {
    const page = await a.sb.from('cards').select('id', { count: 'exact' }).eq('board_id', a.board)
      .order('title').range(1, 1);
    assert.equal(page.error, null);
    assert.equal(page.count, 3);
    assert.equal(page.data.length, 1);
    assert.equal(page.status, 206);
    const planned = await a.sb.from('cards').select('id', { count: 'planned' }).or('title.eq.alpha,title.eq.beta');
    assert.equal(planned.count, 2);
  });

  test('another user counts none of them', async () => {
    const res = await b.sb.from('cards').select('*', { count: 'exact', head: true }).eq('board_id', a.board);
    assert.equal(res.error, null);
    assert.equal(res.count, 0);
  });
});

describe('storage', () => {
  const bytes = randomBytes(70000);
  let path;
  let rawPath;

  before(async () => {
    path = `uploads/${a.id}/${a.cards.alpha}/1700000000000_0123abcd.bin`;
    rawPath = `uploads/${a.id}/${a.cards.beta}/note.txt`;
    // A Blob goes up as multipart form data, as the desktop program sends it; a Buffer as a raw body.
    const up = ok(await a.sb.storage.from(bucket).upload(path, new Blob([bytes], { type: 'application/pdf' }),
      { cacheControl: '3600', upsert: false }));
    assert.equal(up.path, path);
    ok(await a.sb.storage.from(bucket).upload(rawPath, Buffer.from('raw body'), { contentType: 'text/plain' }));
  });

  after(async () => {
    await a.sb.storage.from(bucket).remove([path, rawPath]);
  });

  test('duplicates need upsert; the public URL serves the bytes', async () => {
    const dup = await a.sb.storage.from(bucket).upload(path, new Blob(['x']));
    assert.ok(dup.error);
    assert.match(dup.error.message, /already exists/);
    ok(await a.sb.storage.from(bucket).upload(rawPath, Buffer.from('raw body, again'),
      { contentType: 'text/plain', upsert: true }));
    const { publicUrl } = a.sb.storage.from(bucket).getPublicUrl(path).data;
    const res = await fetch(publicUrl);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'application/pdf');
    assert.deepEqual(Buffer.from(await res.arrayBuffer()), bytes);
  });

  test('listing a folder', async () => {
    const list = ok(await a.sb.storage.from(bucket).list(`uploads/${a.id}/${a.cards.alpha}`));
    assert.deepEqual(list.map((e) => [e.name, e.metadata.size]), [['1700000000000_0123abcd.bin', bytes.length]]);
  });

  test('authenticated download', async () => {
    const blob = ok(await a.sb.storage.from(bucket).download(path));
    assert.deepEqual(Buffer.from(await blob.arrayBuffer()), bytes);
    assert.equal(await ok(await a.sb.storage.from(bucket).download(rawPath)).text(), 'raw body, again');
    const res = await fetch(`${url}/storage/v1/object/authenticated/${bucket}/${rawPath}`, {
      headers: { apikey: anonKey, Authorization: `Bearer ${ok(await a.sb.auth.getSession()).session.access_token}` },
    });
    assert.equal(res.status, 200);
    assert.equal(await res.text(), 'raw body, again');
  });

  test('signed URL serves the object to anyone holding it, and only that object', async () => {
    const { signedUrl } = ok(await a.sb.storage.from(bucket).createSignedUrl(path, 60));
    const res = await fetch(signedUrl);
    assert.equal(res.status, 200);
    assert.deepEqual(Buffer.from(await res.arrayBuffer()), bytes);
    const ranged = await fetch(signedUrl, { headers: { Range: 'bytes=10-19' } });
    assert.equal(ranged.status, 206);
    assert.deepEqual(Buffer.from(await ranged.arrayBuffer()), bytes.subarray(10, 20));
    // The token is bound to its path.
    const other = signedUrl.replace(encodeURI(path), encodeURI(rawPath));
    assert.notEqual(other, signedUrl);
    const moved = await fetch(other);
    assert.equal(moved.status, 400);
    assert.equal((await moved.json()).code, 'InvalidSignature');
    const many = ok(await a.sb.storage.from(bucket).createSignedUrls([rawPath, `uploads/${a.id}/missing`], 60));
    assert.equal(many[0].error, null);
    assert.equal(await (await fetch(many[0].signedUrl)).text(), 'raw body, again');
    assert.ok(many[1].error);
  });

  test('download URLs are served as attachments under the name asked for', async () => {
    const { publicUrl } = a.sb.storage.from(bucket).getPublicUrl(path, { download: true }).data;
    const plain = await fetch(publicUrl);
    assert.equal(plain.status, 200);
    assert.match(plain.headers.get('content-disposition'), /^attachment\b/);
    assert.deepEqual(Buffer.from(await plain.arrayBuffer()), bytes);
    const { signedUrl } = ok(await a.sb.storage.from(bucket).createSignedUrl(path, 60, { download: 'x.txt' }));
    const named = await fetch(signedUrl);
    assert.equal(named.status, 200);
    assert.match(named.headers.get('content-disposition'), /^attachment; filename="x\.txt"; filename\*=UTF-8''x\.txt$/);
    const korean = ok(await a.sb.storage.from(bucket).createSignedUrl(rawPath, 60, { download: '메모 1.txt' }));
    assert.match((await fetch(korean.signedUrl)).headers.get('content-disposition'),
      /filename\*=UTF-8''%EB%A9%94%EB%AA%A8%201\.txt$/);
    // Without the parameter a text object is shown, not downloaded.
    const shown = await fetch(a.sb.storage.from(bucket).getPublicUrl(rawPath).data.publicUrl);
    assert.equal(shown.headers.get('content-disposition'), null);
  });

  test('update replaces the bytes of an object, for its owner only', async () => {
    const updated = ok(await a.sb.storage.from(bucket).update(rawPath, Buffer.from('replaced'), { contentType: 'text/plain' }));
    assert.equal(updated.path, rawPath);
    assert.equal(await ok(await a.sb.storage.from(bucket).download(rawPath)).text(), 'replaced');
    const taken = await b.sb.storage.from(bucket).update(rawPath, Buffer.from('taken'), { contentType: 'text/plain' });
    assert.ok(taken.error);
    assert.equal(await ok(await a.sb.storage.from(bucket).download(rawPath)).text(), 'replaced');
  });

  test('another user gets no download and no signed URL', async () => {
    const down = await b.sb.storage.from(bucket).download(path);
    assert.equal(down.data, null);
    assert.ok(down.error);
    const signed = await b.sb.storage.from(bucket).createSignedUrl(path, 60);
    assert.equal(signed.data, null);
    assert.match(signed.error.message, /not found/i);
    const many = ok(await b.sb.storage.from(bucket).createSignedUrls([path], 60));
    assert.equal(many[0].signedUrl, null);
    const anon = await client().storage.from(bucket).download(path);
    assert.ok(anon.error);
  });

  test('a route localbase does not serve is a JSON 404, not another route\'s answer', async () => {
    const token = ok(await a.sb.auth.getSession()).session.access_token;
    for (const [method, route] of [['GET', 'info'], ['POST', 'upload/sign']]) {
      const res = await fetch(`${url}/storage/v1/object/${route}/${bucket}/${path}`, {
        method, headers: { apikey: anonKey, Authorization: `Bearer ${token}` },
      });
      assert.equal(res.status, 404, `${method} ${route}`);
      assert.match((await res.json()).message, /no Route matched/);
    }
  });
});
