// Every server the program may contact, one row each, with the hosts of this build.
import { withHosts, type ServiceHosts } from "../../settings/service_hosts";
import type { Texts } from "../../texts/texts_en";
import { Disclosure } from "../disclosure";

interface Props {
  copy: Texts["privacy"];
  hosts: ServiceHosts;
}

export function ConnectionsBlock({ copy, hosts }: Props) {
  const columns = copy.columns;
  return (
    <Disclosure class="privacy-connections advanced" summary={`${copy.connectionsTitle} — ${copy.connectionsDetail}`}>
      <p class="advanced-description">{copy.connectionsIntro}</p>
      <table class="privacy-table" aria-label={copy.connectionsTitle}>
        <tbody>
          {copy.connections.map((row) => (
            <tr key={row.purpose}>
              <th scope="row">
                <strong>{row.purpose}</strong> <code>{withHosts(row.host, hosts)}</code>
              </th>
              <td>
                <dl class="privacy-facts">
                  <dt>{columns.when}</dt>
                  <dd>{withHosts(row.when, hosts)}</dd>
                  <dt>{columns.carries}</dt>
                  <dd>{withHosts(row.carries, hosts)}</dd>
                  <dt>{columns.whileLocked}</dt>
                  <dd>{withHosts(row.whileLocked, hosts)}</dd>
                  <dt>{columns.safeToBlock}</dt>
                  <dd>{withHosts(row.safeToBlock, hosts)}</dd>
                </dl>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </Disclosure>
  );
}
